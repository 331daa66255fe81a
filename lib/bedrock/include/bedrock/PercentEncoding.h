// PercentEncodePath: a path as a URL path and a ".trashinfo" file write it (RFC 3986): every
// byte but unreserved characters and "/" becomes "%XX". Immutable helper, any thread.
#pragma once

#include <string>
#include <string_view>

std::string PercentEncodePath(std::string_view path);
