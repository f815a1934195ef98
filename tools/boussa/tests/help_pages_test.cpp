// The man page and the bash completion against the tool's own --help, so that
// neither can fall behind the options the tool has.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

std::string read_file(const fs::path &path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

// Options with a .TP entry in the man page's section for a command.
std::set<std::string> options_in_man_page(const std::string &man, const std::string &command) {
  std::string escaped = std::regex_replace(command, std::regex("-"), "\\-");
  const std::string title = ".SS \"boussa " + escaped + "\"\n";
  std::set<std::string> options;
  const std::size_t start = man.find(title);
  if (start == std::string::npos) return options;
  std::istringstream in(man.substr(start + title.size()));
  const std::regex bold_option(R"(\\fB(\\-[^\\ ]*(?:\\-[^\\ ]*)*)\\fR)");
  bool after_tp = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".SS") || line.starts_with(".SH") || line.starts_with(".PP")) break;
    if (after_tp) {
      for (std::sregex_iterator it(line.begin(), line.end(), bold_option), end; it != end; ++it) {
        options.insert(std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
      }
    }
    after_tp = line == ".TP";
  }
  return options;
}

std::map<std::string, std::set<std::string>> options_in_completion(const std::string &script) {
  std::map<std::string, std::set<std::string>> options;
  const std::regex entry(R"(\n\s*([a-z-]+)\) options="([^"]*)\")");
  for (std::sregex_iterator it(script.begin(), script.end(), entry), end; it != end; ++it) {
    std::istringstream words((*it)[2].str());
    for (std::string word; words >> word;) options[(*it)[1].str()].insert(word);
  }
  return options;
}

TEST(HelpPages, ManPageAndCompletionListEveryCommandAndOptionOfTheHelp) {
  const std::string man = read_file(kSourceDir / "boussa.1");
  const std::string script = read_file(kSourceDir / "boussa.bash-completion");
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
    EXPECT_EQ(completion.count(command) ? completion.at(command) : std::set<std::string>{},
              help);
    // The man page says once that every command takes -h, --help.
    help.erase("-h");
    help.erase("--help");
    EXPECT_EQ(options_in_man_page(man, command), help);
  }
}

// The script itself, sourced into bash, offers those options.
TEST(HelpPages, CompletionOffersTheOptionsOfTheCommandBeingTyped) {
  if (output_of("command -v bash").empty()) GTEST_SKIP() << "no bash";
  const std::string script = (kSourceDir / "boussa.bash-completion").string();
  const auto complete = [&script](const std::string &words, int current) {
    return output_of("bash -c 'source \"" + script + "\"; COMP_WORDS=(" + words +
                     "); COMP_CWORD=" + std::to_string(current) +
                     "; _boussa; printf \"%s \" \"${COMPREPLY[@]}\"'");
  };
  EXPECT_EQ(complete("boussa se", 1), "series ");
  EXPECT_EQ(complete("boussa series --f", 2), "--from --format ");
  EXPECT_EQ(complete("boussa grid --format j", 3), "jsonl ");
  EXPECT_EQ(complete("boussa field --date t", 3), "today ");
}

}  // namespace
