// TagToken: one token of a TagsTokenField: a tag name and whether it is partial (on some of
// the edited files only). Two tokens are equal when their names are; the flag does not
// count. Value type.
#pragma once

#include <QList>
#include <QString>

class TagToken {
public:
  TagToken() = default;
  TagToken(const QString& name, bool partial) : mName(name), mPartial(partial) {}
  static TagToken tagTokenWithName(const QString& name, bool partial) { return TagToken(name, partial); }

  const QString& name() const { return mName; }
  QString description() const { return mName; }
  bool partial() const { return mPartial; }
  void setPartial(bool partial) { mPartial = partial; }
  bool operator==(const TagToken& other) const { return mName == other.mName; }

private:
  QString mName;
  bool mPartial = false;
};

using TagTokenList = QList<TagToken>;
