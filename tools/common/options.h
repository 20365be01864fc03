// Command-line reading shared by the hosts: options take their value as the next argument
// ("--size 800x600") or after an equals sign ("--size=800x600"); flags take none.
//
//   tools::ArgReader args(argc, argv);          // argv[0] is the program or subcommand
//   for (; args.More(); args.Next()) {
//     if (args.Flag("--json")) json = true;
//     else if (args.Option("--size")) { if (!args.Value(size)) return Usage("--size needs WxH"); }
//     else if (args.IsOption()) return Usage("unknown option '" + args.Name() + "'");
//     else positional.push_back(args.Current());
//   }
//
// Header-only, so that each host links nothing more for it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tools {

class ArgReader {
 public:
  ArgReader(int argc, char** argv, int first = 1) : argc_(argc), argv_(argv), i_(first) {}

  bool More() const { return i_ < argc_; }
  void Next() { ++i_; }
  // The argument under the reader as written.
  std::string Current() const { return std::string(argv_[i_]); }
  // Looks like an option: starts with "-" and is more than "-" alone.
  bool IsOption() const {
    const std::string_view a = argv_[i_];
    return a.size() > 1 && a[0] == '-';
  }
  // The option's name without an "=value" part.
  std::string Name() const {
    const std::string_view a = argv_[i_];
    return std::string(a.substr(0, a.find('=')));
  }

  // The argument is exactly one of NAMES (a flag never takes "=value").
  bool Flag(std::initializer_list<std::string_view> names) const {
    const std::string_view a = argv_[i_];
    for (const std::string_view n : names)
      if (a == n) return true;
    return false;
  }
  bool Flag(std::string_view name) const { return Flag({name}); }

  // The argument is one of NAMES, alone or as "NAME=value". Value() then gives the value.
  bool Option(std::initializer_list<std::string_view> names) {
    const std::string_view a = argv_[i_];
    for (const std::string_view n : names) {
      if (a == n) {
        inline_ = false;
        return true;
      }
      if (a.size() > n.size() && a.compare(0, n.size(), n) == 0 && a[n.size()] == '=') {
        inline_ = true;
        inlineValue_ = std::string(a.substr(n.size() + 1));
        return true;
      }
    }
    return false;
  }
  bool Option(std::string_view name) { return Option({name}); }

  // The value of the option Option() just matched: the text after "=", else the next
  // argument (which the reader then moves past). False when there is none.
  bool Value(std::string& out) {
    if (inline_) {
      out = inlineValue_;
      return true;
    }
    if (i_ + 1 >= argc_) return false;
    out = argv_[++i_];
    return true;
  }

 private:
  int argc_;
  char** argv_;
  int i_;
  bool inline_ = false;
  std::string inlineValue_;
};

// True when NAME ends in SUFFIX, letter case ignored (".png", ".PNG").
inline bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - suffix.size());
  for (std::size_t k = 0; k < suffix.size(); ++k) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(tail[k]) != lower(suffix[k])) return false;
  }
  return true;
}

}  // namespace tools
