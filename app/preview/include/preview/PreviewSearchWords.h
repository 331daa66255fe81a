// PreviewSearchWords: the words a preview finds and marks, parsed from its search tab's search
// string, with one highlight flag per word (missing flags count as on), the excerpt length of
// the listed hits and the initial search string. A value; main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "lexon/QuorvalQuery.h"

class PreviewSearchWords {
public:
  // Parses `searchString` into words. With `keepFlags` the flags stay (the owner may have
  // switched words off) and are only extended; else they start again, all on.
  void setSearchString(const QString& searchString, bool asInitialSearchString, bool keepFlags);
  QString initialSearchString() const { return mInitialSearchString; }
  const std::vector<QuorvalSearchWord>& words() const { return mWords; }
  // The words as the user typed them ("-word", "*word*", the exact phrase), in word order.
  QStringList displayTexts() const;

  void setHighlightFlags(const QList<bool>& flags);
  const QList<bool>& highlightFlags() const { return mHighlightFlags; }

  // The excerpt length setting (0…1; -1: none set) and the characters around a hit it gives.
  void setExcerptsLengthCursor(double cursor) { mExcerptsLengthCursor = cursor; }
  qsizetype excerptExtension() const;

private:
  void extendFlags();

  QString mInitialSearchString;
  std::vector<QuorvalSearchWord> mWords;
  QList<bool> mHighlightFlags;
  double mExcerptsLengthCursor = -1.0;
};
