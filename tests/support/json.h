// A small JSON reader for test manifests: objects, arrays, strings (with \uXXXX escapes
// below U+0800), numbers, booleans and null. Throws std::runtime_error on bad input.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// One value of a document, with its children held by value. kind_ says which of the fields below
// it has meaning; the others keep their defaults. Parsing is recursive descent: the private
// functions share one position by reference, and each leaves it just behind what it consumed.
class Json {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  // Exactly one value may stand in the text, with white space around it; "1 2" fails as trailing
  // text.
  static Json parse(std::string_view text) {
    std::size_t pos = 0;
    Json v = read(text, pos);
    skip(text, pos);
    if (pos != text.size()) fail("trailing text");
    return v;
  }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool has(const std::string& key) const { return kind_ == Kind::Object && object_.count(key); }
  // A missing key throws, so optional keys need has() first. The reference lives as long as this
  // value.
  const Json& operator[](const std::string& key) const {
    auto it = object_.find(key);
    if (kind_ != Kind::Object || it == object_.end()) fail("no key " + key);
    return it->second;
  }
  // Throws std::out_of_range past the end, and for every value that is not an array, since its
  // array_ is empty.
  const Json& operator[](std::size_t i) const { return array_.at(i); }
  // Strings, numbers, booleans and null give 0.
  std::size_t size() const { return kind_ == Kind::Array ? array_.size() : object_.size(); }
  const std::vector<Json>& items() const { return array_; }
  const std::map<std::string, Json>& members() const { return object_; }
  const std::string& str() const {
    if (kind_ != Kind::String) fail("not a string");
    return string_;
  }
  // The fraction is cut off, so 2.9 gives 2. Numbers are held as double, which is exact for whole
  // numbers up to 2^53.
  long long integer() const {
    if (kind_ != Kind::Number) fail("not a number");
    return static_cast<long long>(number_);
  }
  // Unlike str() and integer(), this does not throw on another kind but gives false.
  bool boolean() const { return kind_ == Kind::Bool && bool_; }

 private:
  [[noreturn]] static void fail(const std::string& why) { throw std::runtime_error("json: " + why); }

  static void skip(std::string_view t, std::size_t& p) {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\n' || t[p] == '\r' || t[p] == '\t')) ++p;
  }

  static void expect(std::string_view t, std::size_t& p, std::string_view word) {
    // substr stops at the end of the text, so a literal that is cut short, such as "tru", compares
    // unequal and fails.
    if (t.substr(p, word.size()) != word) fail("bad literal");
    p += word.size();
  }

  // The caller has seen the opening quote at p, which is skipped unchecked. On return p is behind
  // the closing quote.
  static std::string read_string(std::string_view t, std::size_t& p) {
    std::string out;
    ++p;
    while (true) {
      if (p >= t.size()) fail("unterminated string");
      char c = t[p++];
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (p >= t.size()) fail("bad escape");
      char e = t[p++];
      switch (e) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'u': {
          unsigned cp = static_cast<unsigned>(std::stoul(std::string(t.substr(p, 4)), nullptr, 16));
          p += 4;
          if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
          } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
          } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
          }
          break;
        }
        // Quote, backslash and slash stand for themselves, and so does any other letter without a
        // case above.
        default: out.push_back(e);
      }
    }
  }

  static Json read(std::string_view t, std::size_t& p) {
    skip(t, p);
    if (p >= t.size()) fail("unexpected end");
    Json v;
    char c = t[p];
    if (c == '{') {
      v.kind_ = Kind::Object;
      ++p;
      skip(t, p);
      // The empty object is settled here because the loop insists on a key. For the same reason a
      // comma before the closing brace is refused.
      if (p < t.size() && t[p] == '}') { ++p; return v; }
      while (true) {
        skip(t, p);
        if (p >= t.size() || t[p] != '"') fail("expected key");
        std::string key = read_string(t, p);
        skip(t, p);
        expect(t, p, ":");
        // emplace keeps an existing entry, so of two equal keys the first one's value stays.
        v.object_.emplace(std::move(key), read(t, p));
        skip(t, p);
        if (p < t.size() && t[p] == ',') { ++p; continue; }
        expect(t, p, "}");
        return v;
      }
    }
    if (c == '[') {
      v.kind_ = Kind::Array;
      ++p;
      skip(t, p);
      if (p < t.size() && t[p] == ']') { ++p; return v; }
      while (true) {
        v.array_.push_back(read(t, p));
        skip(t, p);
        if (p < t.size() && t[p] == ',') { ++p; continue; }
        expect(t, p, "]");
        return v;
      }
    }
    if (c == '"') {
      v.kind_ = Kind::String;
      v.string_ = read_string(t, p);
      return v;
    }
    if (c == 't') { expect(t, p, "true"); v.kind_ = Kind::Bool; v.bool_ = true; return v; }
    if (c == 'f') { expect(t, p, "false"); v.kind_ = Kind::Bool; return v; }
    if (c == 'n') { expect(t, p, "null"); return v; }
    // Whatever matched no case above is tried as a number. The view has no terminating NUL, so up
    // to 32 characters are copied for stod, which reports how many it used: from "12,3" it takes 2
    // and leaves the comma to the caller.
    std::size_t used = 0;
    v.number_ = std::stod(std::string(t.substr(p, 32)), &used);
    if (used == 0) fail("bad number");
    p += used;
    v.kind_ = Kind::Number;
    return v;
  }

  Kind kind_ = Kind::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<Json> array_;
  std::map<std::string, Json> object_;
};

}  // namespace testsupport
