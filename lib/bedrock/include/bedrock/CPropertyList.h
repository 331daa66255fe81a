// CPropertyList: one value of a property list (the preferences' value type): a boolean, a
// 64-bit integer, a real, a UTF-8 string, bytes (data), a date, an array of values or a
// dictionary from string keys to values.
//
// Value type: copyable; const methods concurrently, non-const need external synchronization.
// The typed getters never convert between kinds, except that AsReal also reads an integer
// (both are numbers); a value of another kind gives nullopt or null.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class CPropertyList {
public:
  enum class Kind { kBool, kInteger, kReal, kString, kData, kDate, kArray, kDictionary };

  using Data = std::vector<uint8_t>;
  // A point in time: whole seconds since 1970-01-01 00:00:00 UTC.
  struct Date {
    int64_t seconds = 0;
    bool operator==(const Date&) const = default;
  };
  using Array = std::vector<CPropertyList>;
  using Dictionary = std::map<std::string, CPropertyList>;

  // An empty dictionary.
  CPropertyList();

  static CPropertyList Bool(bool value);
  static CPropertyList Integer(int64_t value);
  static CPropertyList Real(double value);
  static CPropertyList String(std::string value);
  static CPropertyList MakeData(Data value);
  static CPropertyList MakeData(const void* bytes, size_t length);
  static CPropertyList MakeDate(Date value);
  static CPropertyList MakeArray(Array value = {});
  static CPropertyList MakeDictionary(Dictionary value = {});

  Kind GetKind() const { return Kind(mValue.index()); }

  std::optional<bool> AsBool() const;
  std::optional<int64_t> AsInteger() const;
  std::optional<double> AsReal() const;  // a real, or an integer converted
  std::optional<Date> AsDate() const;
  // Null when the value is of another kind; valid while the value lives and is not changed.
  const std::string* AsString() const { return std::get_if<std::string>(&mValue); }
  const Data* AsData() const { return std::get_if<Data>(&mValue); }
  const Array* AsArray() const { return std::get_if<Array>(&mValue); }
  Array* AsArray() { return std::get_if<Array>(&mValue); }
  const Dictionary* AsDictionary() const { return std::get_if<Dictionary>(&mValue); }
  Dictionary* AsDictionary() { return std::get_if<Dictionary>(&mValue); }

  bool operator==(const CPropertyList& other) const { return mValue == other.mValue; }

private:
  // Alternatives in the order of Kind.
  using Value = std::variant<bool, int64_t, double, std::string, Data, Date, Array, Dictionary>;
  template <size_t I, class T>
  CPropertyList(std::in_place_index_t<I> index, T&& value) : mValue(index, std::forward<T>(value)) {}

  Value mValue;
};
