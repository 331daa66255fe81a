/*
 * Keeps the last choices made in criterion rows in UserDefaults and builds new rows from them.
 * registerDefaults supplies the starting values, so it belongs before presetForTag in the order of
 * calls. The two remember functions write keys that presetForTag reads back, which ties their key
 * names and value types together. activeSpotlightAttributes reads the attribute list and brings an
 * older one up to date once.
 */
#include "search/CriterionRowDefaults.h"

#include "toolkit/UserDefaults.h"

namespace {
UserDefaults& Store() { return UserDefaults::standardUserDefaults(); }
int32_t Int(const char* key) { return int32_t(Store().integerForKey(key)); }
}  // namespace

namespace CriterionRowDefaults {

// The order counts: activeSpotlightAttributes compares the stored list with this one entry by
// entry.
QStringList defaultActiveSpotlightAttributes() {
  return {"kMDItemWhereFroms",       "com_apple_mail_attachmentNames", "kMDItemAcquisitionMake",
          "kMDItemAcquisitionModel", "kMDItemOrganizations",           "kMDItemLogicalSize",
          "kMDItemTextContentLength"};
}

void registerDefaults() {
  using P = CPropertyList;
  P::Array attributes;
  for (const QString& key : defaultActiveSpotlightAttributes()) attributes.push_back(P::String(key.toStdString()));
  // A key here must be spelled as in presetForTag and the remember functions. StringSeparator is
  // read by CriterionRecord::tokenSeparator and separatorDisplay instead.
  Store().registerDefaults({
      {"complexLastOperator", P::Integer(0)},
      {"complexLastAllOfFileType", P::Integer(0)},
      {"complexLastProximity", P::Integer(100)},
      {"complexLastIgnore", P::Integer(1)},
      {"complexLastFilterField", P::Integer(2)},
      {"complexLastFilterOperator", P::Integer(0)},
      {"complexLastFilterStringOptions", P::Integer(1)},
      {"complexLastFilterStringOptionsTokens", P::Bool(false)},
      {"complexLastFilterRegexOptions", P::Integer(1)},
      {"complexLastFilterRegexOptionsTokens", P::Bool(false)},
      {"complexLastFilterSpotlightAttribute", P::String("")},
      {"complexLastFilterSpotlightAttributeOperator", P::Integer(1)},
      {"complexLastFilterString", P::String("")},
      {"activeSpotlightAttributes", P::MakeArray(std::move(attributes))},
      {"StringSeparator", P::String("—")},
  });
}

QStringList activeSpotlightAttributes() {
  QStringList list = Store().stringArrayForKey("activeSpotlightAttributes");
  if (!Store().boolForKey("activeSpotlightAttributes-v8")) {
    // Lists stored before these two keys existed get them once; the user may drop them again.
    if (list != defaultActiveSpotlightAttributes()) {
      list << "kMDItemLogicalSize"
           << "kMDItemTextContentLength";
      Store().setStringArray("activeSpotlightAttributes", list);
    }
    // Set even when nothing was added. Otherwise a user who later drops kMDItemLogicalSize would
    // get it back on the next call.
    Store().setBool("activeSpotlightAttributes-v8", true);
  }
  return list;
}

CriterionRecord presetForTag(int tag) {
  CriterionRecord row;
  row.fieldTag = tag;
  // Query rows are finished here; the other kinds read keys of their own below. Tag 0 lands here
  // too, though getQuery turns such a row down.
  if (tag >= 0) {
    row.queryOperator = uint32_t(Int("complexLastOperator"));
    row.proximity = uint32_t(Int("complexLastProximity"));
    row.ignoreMask = uint32_t(Int("complexLastIgnore"));
    return row;
  }
  switch (tag) {
    case CriterionRecord::kSpotlightRow:
      row.attributeKey = Store().stringForKey("complexLastFilterSpotlightAttribute");
      row.attributeOperator = Int("complexLastFilterSpotlightAttributeOperator");
      break;
    case CriterionRecord::kFileTypeRow:
      row.fileType = Int("complexLastAllOfFileType");
      break;
    case CriterionRecord::kTextualRow:
      row.textualField = Int("complexLastFilterField");
      row.textualOperator = Int("complexLastFilterOperator");
      // Text filters share the ignoreMask field with query rows but keep it under a separate key,
      // so neither overwrites the other's last choice.
      row.ignoreMask = uint32_t(Int("complexLastFilterStringOptions"));
      row.regexOptions = uint32_t(Int("complexLastFilterRegexOptions"));
      row.stringOptionsTokens = Store().boolForKey("complexLastFilterStringOptionsTokens");
      row.regexOptionsTokens = Store().boolForKey("complexLastFilterRegexOptionsTokens");
      row.text = Store().stringForKey("complexLastFilterString");
      break;
    case CriterionRecord::kDateRow:
      // Date rows start from fixed values, because rememberFilterChoices stores nothing for them.
      row.dateField = 100;
      row.dateOperator = 100;
      row.ageText = "1";  // 86400 seconds: one day
      row.ageUnit = 0;
      break;
    default:
      break;  // an unknown kind: a row that yields nothing
  }
  return row;
}

// The operator is stored for any row passed in. Proximity is stored just for operator 6 and the
// ignore mask just for operator 7, so a row with operator 0 leaves the last values of both in
// place.
void rememberQueryChoices(const CriterionRecord& row) {
  Store().setInteger("complexLastOperator", row.queryOperator);
  if (row.queryOperator == 6) Store().setInteger("complexLastProximity", row.proximity);
  if (row.fieldTag == CriterionRecord::kFileTypeRow) Store().setInteger("complexLastAllOfFileType", row.fileType);
  if (row.queryOperator == 7) Store().setInteger("complexLastIgnore", row.ignoreMask);
}

void rememberFilterChoices(const CriterionRecord& row) {
  if (row.fieldTag == CriterionRecord::kTextualRow) {
    Store().setInteger("complexLastFilterField", row.textualField);
    Store().setInteger("complexLastFilterOperator", row.textualOperator);
    Store().setInteger("complexLastFilterStringOptions", row.ignoreMask);
    Store().setBool("complexLastFilterStringOptionsTokens", row.stringOptionsTokens);
    Store().setInteger("complexLastFilterRegexOptions", row.regexOptions);
    Store().setBool("complexLastFilterRegexOptionsTokens", row.regexOptionsTokens);
    Store().setString("complexLastFilterString", row.text);
  } else if (row.fieldTag == CriterionRecord::kSpotlightRow) {
    // A row with no attribute chosen keeps the last key, while its operator is stored regardless.
    if (!row.attributeKey.isEmpty()) Store().setString("complexLastFilterSpotlightAttribute", row.attributeKey);
    Store().setInteger("complexLastFilterSpotlightAttributeOperator", row.attributeOperator);
  }
}

}  // namespace CriterionRowDefaults
