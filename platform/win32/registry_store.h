// Inside of the registry: the tree of keys and typed values as one ordered
// map, read from and written to the store's text file. Not thread-safe on its
// own; registry.cpp serialises every use under one lock.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace pagelark::registry::detail {

struct Value {
    std::string name;  // as first written; "" is the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct Key {
    std::string path;           // full path as first created, e.g. "HKEY_CURRENT_USER\Software"
    std::vector<Value> values;  // in the order they were first written

    Value* FindValue(std::string_view name);
};

// ASCII lower case; the map's keys and every name comparison use it.
std::string Fold(std::string_view text);

class Store {
  public:
    // Keys by folded full path. The five roots always exist.
    std::map<std::string, Key> keys;

    Store();
    Key* Find(std::string_view path);
    // Creates the key and any missing parent; true when the key is new.
    bool Create(const std::string& path);
    // Names of the direct children of path, sorted without case.
    std::vector<std::string> Children(std::string_view path) const;
    bool HasChildren(std::string_view path) const;
    void Erase(std::string_view path);
};

// The store file's text form. Parse skips lines it cannot read.
std::string Serialise(const Store& store);
Store Parse(std::string_view text);

}  // namespace pagelark::registry::detail
