/*
 * Builds a property-list value from a C++ value and reads it back by kind. The factories pick the
 * variant alternative by position, so 0 to 7 must follow the order in which mValue lists its
 * types. The accessors here give nullopt when another kind is held, and a default-constructed list
 * is an empty dictionary.
 */
#include "bedrock/CPropertyList.h"

CPropertyList::CPropertyList() : mValue(Dictionary{}) {}

CPropertyList CPropertyList::Bool(bool value) { return CPropertyList(std::in_place_index<0>, value); }
CPropertyList CPropertyList::Integer(int64_t value) { return CPropertyList(std::in_place_index<1>, value); }
CPropertyList CPropertyList::Real(double value) { return CPropertyList(std::in_place_index<2>, value); }
CPropertyList CPropertyList::String(std::string value) {
  return CPropertyList(std::in_place_index<3>, std::move(value));
}
CPropertyList CPropertyList::MakeData(Data value) { return CPropertyList(std::in_place_index<4>, std::move(value)); }
// Needs `length` readable bytes at `bytes`; a zero length gives empty data.
CPropertyList CPropertyList::MakeData(const void* bytes, size_t length) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  return MakeData(Data(b, b + length));
}
CPropertyList CPropertyList::MakeDate(Date value) { return CPropertyList(std::in_place_index<5>, value); }
CPropertyList CPropertyList::MakeArray(Array value) { return CPropertyList(std::in_place_index<6>, std::move(value)); }
CPropertyList CPropertyList::MakeDictionary(Dictionary value) {
  return CPropertyList(std::in_place_index<7>, std::move(value));
}

std::optional<bool> CPropertyList::AsBool() const {
  if (const bool* v = std::get_if<bool>(&mValue)) return *v;
  return std::nullopt;
}

std::optional<int64_t> CPropertyList::AsInteger() const {
  if (const int64_t* v = std::get_if<int64_t>(&mValue)) return *v;
  return std::nullopt;
}

// An integer is accepted too and widened, so Integer(3) reads as 3.0; beyond 2^53 the conversion
// may round.
std::optional<double> CPropertyList::AsReal() const {
  if (const double* v = std::get_if<double>(&mValue)) return *v;
  if (const int64_t* v = std::get_if<int64_t>(&mValue)) return double(*v);
  return std::nullopt;
}

std::optional<CPropertyList::Date> CPropertyList::AsDate() const {
  if (const Date* v = std::get_if<Date>(&mValue)) return *v;
  return std::nullopt;
}
