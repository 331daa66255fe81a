// ModernRunAlertPanel: the one-call modal alert of the application: a title, a details
// format (null for none) filled with `arguments` (TextFormat), and up to three buttons (a
// null second or third title leaves the button out). Answers 1 for the first button, 0 for
// the second and -1 for the third. Main thread only.
#pragma once

#include <QString>
#include <QVariantList>

int ModernRunAlertPanel(const QString& title, const QString& detailsFormat, const QString& first,
                        const QString& second = QString(), const QString& third = QString(),
                        const QVariantList& arguments = {});
