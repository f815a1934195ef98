// The man page and the bash completion against the tool's own --help, so that
// neither can fall behind the options the tool has.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = BOUSSA_CLI_SOURCE_DIR;

std::string output_of(const std::string &command) {
  std::string out;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, read);
    pclose(pipe);
  }
  return out;
}

std::string tool_help(const std::string &command) {
  return output_of("'" BOUSSA_CLI_EXECUTABLE "' " + command + " --help");
}

using boussa::test::readFile;

// The lines of a --help section ("Subcommands:", "Options:") up to a blank line.
std::vector<std::string> help_section(const std::string &help, const std::string &title) {
  std::vector<std::string> lines;
  std::istringstream in(help);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == title) {
      inside = true;
    } else if (inside && line.empty()) {
      break;
    } else if (inside) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> commands_in_help() {
  std::vector<std::string> commands;
  for (const std::string &line : help_section(tool_help(""), "Subcommands:")) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    commands.push_back(name);
  }
  return commands;
}

// Option names of a command: "-o,--output FILE=-" gives -o and --output.
std::set<std::string> options_in_help(const std::string &command) {
  std::set<std::string> options;
  for (const std::string &line : help_section(tool_help(command), "Options:")) {
    if (!line.starts_with("  -")) continue;
    std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
    for (std::string name; std::getline(names, name, ',');) options.insert(name);
  }
  return options;
}

// The options of a command that take a value: those whose names are followed
// in the help by the value's type ("--lat ANGLE", "-o,--output FILE=-"; a
// flag's names by "Excludes:", "Needs:" or its description), by their longest
// name.
std::vector<std::string> value_options_in_help(const std::string &command) {
  std::vector<std::string> options;
  for (const std::string &line : help_section(tool_help(command), "Options:")) {
    if (!line.starts_with("  -")) continue;
    std::istringstream words(line.substr(2, 28));
    std::string names, type;
    words >> names >> type;
    if (type.size() < 2 || !std::isupper(static_cast<unsigned char>(type[0])) ||
        std::islower(static_cast<unsigned char>(type[1]))) {
      continue;
    }
    options.push_back(names.substr(names.rfind(',') + 1));
  }
  return options;
}

// Text with roff's escaped hyphens ("\-") as plain ones.
std::string without_escapes(std::string text) {
  for (std::size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

// Options with a .TP entry in the man page's section for a command: the bold
// words (\fB...\fR) that begin with a hyphen on the line after each .TP.
std::set<std::string> options_in_man_page(const std::string &man, const std::string &command) {
  const std::string title = ".SS \"boussa " + command + "\"";
  std::set<std::string> options;
  std::istringstream in(without_escapes(man));
  bool inside = false, after_tp = false;
  for (std::string line; std::getline(in, line);) {
    if (line == title) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.starts_with(".SS") || line.starts_with(".SH") || line.starts_with(".PP")) break;
    for (std::size_t at = 0; after_tp && (at = line.find("\\fB-", at)) != std::string::npos;) {
      const std::size_t end = line.find("\\fR", at);
      options.insert(line.substr(at + 3, end - at - 3));
      at = end;
    }
    after_tp = line == ".TP";
  }
  return options;
}

// The words of each "COMMAND) options="..."" line of the completion script.
std::map<std::string, std::set<std::string>> options_in_completion(const std::string &script) {
  std::map<std::string, std::set<std::string>> options;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    const std::size_t mark = line.find(") options=\"");
    if (mark == std::string::npos) continue;
    const std::size_t start = line.find_first_not_of(' ');
    const std::size_t words_start = mark + 11;
    std::istringstream words(line.substr(words_start, line.find('"', words_start) - words_start));
    for (std::string word; words >> word;) options[line.substr(start, mark - start)].insert(word);
  }
  return options;
}

TEST(HelpPages, ManPageAndCompletionListEveryCommandAndOptionOfTheHelp) {
  const std::string man = readFile(kSourceDir / "share" / "boussa.1");
  const std::string script = readFile(kSourceDir / "share" / "boussa.bash-completion");
  ASSERT_FALSE(man.empty());
  ASSERT_FALSE(script.empty());
  const std::vector<std::string> commands = commands_in_help();
  ASSERT_GE(commands.size(), 5u);

  std::string command_list;
  for (const std::string &command : commands) {
    command_list += (command_list.empty() ? "" : " ") + command;
  }
  EXPECT_NE(script.find("local commands=\"" + command_list + "\""), std::string::npos)
      << command_list;
  const auto completion = options_in_completion(script);
  EXPECT_EQ(completion.size(), commands.size());
  for (const std::string &command : commands) {
    SCOPED_TRACE(command);
    std::set<std::string> help = options_in_help(command);
    ASSERT_TRUE(help.contains("--help"));
    EXPECT_EQ(completion.count(command) ? completion.at(command) : std::set<std::string>{}, help);
    // The man page says once that every command takes -h, --help.
    help.erase("-h");
    help.erase("--help");
    EXPECT_EQ(options_in_man_page(man, command), help);
  }
}

// An option followed by another option's name has no value ("--lat --lon 5"):
// said of every option that takes one, whatever the command, and not of a
// value that starts with a minus sign.
TEST(HelpPages, EveryOptionThatTakesAValueSaysWhenTheNextArgumentIsAnOption) {
  const boussa::test::TempDirectory dir;  // for any file a run would write
  const auto run = [&dir](const std::string &arguments) {
    return output_of("cd '" + dir.path().string() + "' && '" BOUSSA_CLI_EXECUTABLE "' " +
                     arguments + " </dev/null 2>&1");
  };
  std::size_t checked = 0;
  for (const std::string &command : commands_in_help()) {
    const std::vector<std::string> options = value_options_in_help(command);
    for (const std::string &option : options) {
      SCOPED_TRACE(command + " " + option);
      // Another option of the command, then a value that would be its.
      const std::string other = option == options.front() ? options.back() : options.front();
      const std::string said = run(command + " " + option + " " + other + " 5");
      EXPECT_NE(said.find("boussa: " + command + " " + option + ": the value is missing; '" +
                          other + "' after it is an option"),
                std::string::npos)
          << said;
      EXPECT_EQ(run(command + " " + option + " -75.5").find("the value is missing"),
                std::string::npos);
      ++checked;
    }
  }
  EXPECT_GE(checked, 30u);
}

// The script itself, sourced into bash, offers those options.
TEST(HelpPages, CompletionOffersTheOptionsOfTheCommandBeingTyped) {
  if (output_of("command -v bash").empty()) GTEST_SKIP() << "no bash";
  const std::string script = (kSourceDir / "share" / "boussa.bash-completion").string();
  const auto complete = [&script](const std::string &words, int current) {
    return output_of("bash -c 'source \"" + script + "\"; COMP_WORDS=(" + words + "); COMP_CWORD=" +
                     std::to_string(current) + "; _boussa; printf \"%s \" \"${COMPREPLY[@]}\"'");
  };
  EXPECT_EQ(complete("boussa se", 1), "series ");
  EXPECT_EQ(complete("boussa series --f", 2), "--frame --from --format ");
  EXPECT_EQ(complete("boussa grid --format j", 3), "jsonl ");
  EXPECT_EQ(complete("boussa field --date t", 3), "today ");
}

}  // namespace
