/*
 * Gives the application its names and preferences domain, then installs the helpers that work
 * across the whole application. Alert takes its window title from the display name set here.
 */
#include "toolkit/TagPopoverCloser.h"
#include "toolkit/ApplicationSetup.h"

#include <QApplication>

#include "bedrock/CPreferences.h"
#include "toolkit/HelperButtonNames.h"
#include "toolkit/TagsTokenField.h"

void ApplicationSetup::configure(QApplication& app) {
  QApplication::setApplicationName(QStringLiteral("Quorval Search"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quorval Search"));
  QApplication::setOrganizationName(QStringLiteral("Quorval"));
  QApplication::setDesktopFileName(QStringLiteral("quorval-search"));
  CPreferences::SetApplicationDomain(kApplicationDomain);
  TagPopoverCloser::install(app);
  HelperButtonNames::install(&app);
}
