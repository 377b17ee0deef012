#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "host/platform/Registry.h"

namespace qb {

// Readable failure messages for registry values.
inline void PrintTo(const RegValue& v, std::ostream* os) {
  switch (v.type) {
    case RegType::Text:
      *os << "text \"" << v.text << "\"";
      break;
    case RegType::Number:
      *os << "number " << v.number;
      break;
    case RegType::Bytes:
      *os << "bytes[" << v.bytes.size() << "]";
      for (auto b : v.bytes) *os << " " << int(b);
      break;
  }
}

}  // namespace qb

namespace qb::test {

// PRAGMA integrity_check of a registry file, read through a connection of its own.
inline std::string integrityCheck(const std::filesystem::path& db) {
  sqlite3* h = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return result;
}

// The whole subtree as text, one line per key and value with type and content, so two trees
// compare with one EXPECT_EQ and a difference shows where it is.
inline void dumpTree(Registry& r, RegRoot root, const std::string& key, const std::string& label,
                     std::string& out) {
  out += "[" + label + "]\n";
  for (const auto& [name, v] : r.values(root, key)) {
    out += "  " + name + " = ";
    switch (v.type) {
      case RegType::Text:
        out += "text:" + v.text;
        break;
      case RegType::Number:
        out += "number:" + std::to_string(v.number);
        break;
      case RegType::Bytes:
        out += "bytes:";
        for (auto b : v.bytes) out += std::to_string(b) + ",";
        break;
    }
    out += "\n";
  }
  for (const std::string& child : r.subKeys(root, key))
    dumpTree(r, root, key.empty() ? child : key + "\\" + child, label + "\\" + child, out);
}

inline std::string dumpTree(Registry& r, RegRoot root, const std::string& key) {
  std::string out;
  dumpTree(r, root, key, key, out);
  return out;
}

}  // namespace qb::test
