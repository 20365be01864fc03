// The load bounds options of pictor info and pictor render: --max-entities N and
// --spool-budget BYTES (also as --max-entities=N, --spool-budget=BYTES).
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include "viewer/control/dxf.h"

namespace pictor_host {

struct LoadBounds {
  std::optional<std::int32_t> maxEntities;
  std::optional<std::int64_t> spoolBudget;

  void ApplyTo(pictor::DXF& control) const {
    if (maxEntities) control.MaxEntities(*maxEntities);
    if (spoolBudget) control.SpoolBudget(*spoolBudget);
  }
};

enum class BoundOption { NotOurs, Taken, Bad };

// Sets the bound option NAME ("--max-entities" or "--spool-budget") from VALUE. A bad value
// prints a usage message for COMMAND and answers false.
inline bool SetBoundOption(std::string_view name, std::string_view value, LoadBounds& bounds,
                           const char* command) {
  std::int64_t n = -1;
  const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
  const bool whole = r.ec == std::errc() && r.ptr == value.data() + value.size() && n >= 0;
  if (name == "--max-entities") {
    if (!whole || n > std::numeric_limits<std::int32_t>::max()) {
      std::fprintf(stderr, "pictor %s: --max-entities needs a whole number from 0 to 2147483647\n", command);
      return false;
    }
    bounds.maxEntities = static_cast<std::int32_t>(n);
  } else {
    if (!whole) {
      std::fprintf(stderr, "pictor %s: --spool-budget needs a whole number of bytes\n", command);
      return false;
    }
    bounds.spoolBudget = n;
  }
  return true;
}

// Takes argv[i] (and its value, advancing i) when it is one of the two options. A bad or
// missing value prints a usage message for COMMAND and answers Bad.
inline BoundOption TakeBoundOption(int argc, char** argv, int& i, LoadBounds& bounds, const char* command) {
  std::string_view arg = argv[i];
  std::string_view name, value;
  bool haveValue = false;
  for (std::string_view option : {std::string_view("--max-entities"), std::string_view("--spool-budget")}) {
    if (arg == option) {
      name = option;
    } else if (arg.size() > option.size() && arg.substr(0, option.size()) == option && arg[option.size()] == '=') {
      name = option;
      value = arg.substr(option.size() + 1);
      haveValue = true;
    }
  }
  if (name.empty()) return BoundOption::NotOurs;
  if (!haveValue) {
    if (i + 1 >= argc) {
      std::fprintf(stderr, "pictor %s: %.*s needs a number\n", command, static_cast<int>(name.size()), name.data());
      return BoundOption::Bad;
    }
    value = argv[++i];
  }
  return SetBoundOption(name, value, bounds, command) ? BoundOption::Taken : BoundOption::Bad;
}

}  // namespace pictor_host
