// The Debian package CPack made of this build (tests/packaging/CMakeLists.txt
// makes it once for every test here): what it holds, whom it belongs to, what
// it depends on, what the unpacked program and manual page do, and lintian's
// verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/pipe_reading.h"
#include "support/private_folder.h"

namespace {

// How long a tool may take: lintian reads the whole package, and a loaded
// machine may make it slow; only a tool that hangs runs into it.
constexpr int kToolPatienceMs = 300000;

struct Finished {
  int exitCode;
  std::string output;  // standard output; standard error is in errors()
};

// A folder of the test's own, and the tools it runs there.
class Workbench {
 public:
  // Runs `command` (with `environment` over the test's own) to its end; an
  // exit code of -1 when it did not end in time, or not by itself.
  Finished run(const std::vector<std::string>& command,
               const std::vector<std::string>& environment = {}) const {
    ChildProcess tool(command, environment, (folder_ / "errors.log").string(), true);
    std::string output;
    if (!readToEnd(tool.output(), output, kToolPatienceMs)) {
      tool.end();
      return {-1, output};
    }
    return {tool.waitForExit(), output};
  }
  std::string errors() const { return folder_.read("errors.log"); }
  std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

 private:
  PrivateFolder folder_{"synth_package_test"};
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\n");
  const size_t last = text.find_last_not_of(" \t\n");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The one package in the folder CPack wrote it into; empty when there is not
// exactly one.
std::filesystem::path thePackage() {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(SYNTH_PACKAGE_DIR)) {
    if (entry.path().extension() == ".deb") {
      found.push_back(entry.path());
    }
  }
  return found.size() == 1 ? found.front() : std::filesystem::path();
}

class PackageTest : public testing::Test {
 protected:
  void SetUp() override {
    package_ = thePackage();
    ASSERT_FALSE(package_.empty()) << "no single .deb in " << SYNTH_PACKAGE_DIR;
  }

  // A field of the package's control file.
  std::string field(const std::string& name) const {
    const Finished shown = bench_.run({"dpkg-deb", "--field", package_.string(), name});
    EXPECT_EQ(shown.exitCode, 0) << bench_.errors();
    return trimmed(shown.output);
  }

  // Unpacks the package's files into the test's folder; their root.
  std::filesystem::path unpacked() const {
    const std::filesystem::path root = bench_ / "root";
    const Finished done = bench_.run({"dpkg-deb", "--extract", package_.string(), root.string()});
    EXPECT_EQ(done.exitCode, 0) << bench_.errors();
    return root;
  }

  std::filesystem::path package_;
  Workbench bench_;
};

// Named as Debian names packages, with the project's version and the Debian
// revision of the changelog's first entry.
TEST_F(PackageTest, IsNamedForTheProjectsVersionAndTheChangelogsRevision) {
  const std::string version = field("Version");
  EXPECT_TRUE(version.starts_with(std::string(SYNTH_VERSION) + "-")) << version;
  const std::string architecture = trimmed(bench_.run({"dpkg", "--print-architecture"}).output);
  EXPECT_EQ(package_.filename(), "synth_" + version + "_" + architecture + ".deb");
  EXPECT_EQ(field("Package"), "synth");
  EXPECT_EQ(field("Section"), "sound");

  const std::filesystem::path changelog =
      unpacked() / "usr" / "share" / "doc" / "synth" / "changelog.Debian.gz";
  const Finished parsed = bench_.run(
      {"sh", "-c", "gzip -dc \"$0\" | dpkg-parsechangelog -l - -S Version", changelog.string()});
  EXPECT_EQ(parsed.exitCode, 0) << bench_.errors();
  EXPECT_EQ(trimmed(parsed.output), version);
}

// The program, its manual page compressed, and Debian's documents, every one
// owned by root, readable by all and written only by root.
TEST_F(PackageTest, HoldsTheProgramItsManualAndDebiansDocumentsOwnedByRoot) {
  const Finished listed = bench_.run({"dpkg-deb", "--contents", package_.string()});
  ASSERT_EQ(listed.exitCode, 0) << bench_.errors();
  std::map<std::string, std::string> modes;
  for (const std::string& line : linesOf(listed.output)) {
    std::istringstream words(line);
    std::string mode, owner, size, date, time, path;
    words >> mode >> owner >> size >> date >> time >> path;
    EXPECT_EQ(owner, "root/root") << line;
    modes[path] = mode;
  }
  const std::map<std::string, std::string> expected = {
      {"./usr/", "drwxr-xr-x"},
      {"./usr/bin/", "drwxr-xr-x"},
      {"./usr/bin/synth", "-rwxr-xr-x"},
      {"./usr/share/", "drwxr-xr-x"},
      {"./usr/share/doc/", "drwxr-xr-x"},
      {"./usr/share/doc/synth/", "drwxr-xr-x"},
      {"./usr/share/doc/synth/changelog.Debian.gz", "-rw-r--r--"},
      {"./usr/share/doc/synth/copyright", "-rw-r--r--"},
      {"./usr/share/lintian/", "drwxr-xr-x"},
      {"./usr/share/lintian/overrides/", "drwxr-xr-x"},
      {"./usr/share/lintian/overrides/synth", "-rw-r--r--"},
      {"./usr/share/man/", "drwxr-xr-x"},
      {"./usr/share/man/man1/", "drwxr-xr-x"},
      {"./usr/share/man/man1/synth.1.gz", "-rw-r--r--"},
  };
  EXPECT_EQ(modes, expected);
}

// The first word of each of `text`'s comma-separated parts: the package names
// of a Provides field ("a (= 1), b").
std::set<std::string> firstWords(const std::string& text) {
  std::set<std::string> names;
  std::istringstream parts(text);
  for (std::string part; std::getline(parts, part, ',');) {
    std::istringstream words(part);
    if (std::string name; words >> name) {
      names.insert(name);
    }
  }
  return names;
}

// For each of `libraries` (the files the loader found), the names of the
// package that holds it: its own and those it provides.
std::map<std::string, std::set<std::string>> packageNamesOf(
    const Workbench& bench, const std::set<std::string>& libraries) {
  // With /lib merged into /usr/lib, dpkg knows a file by the path its package
  // gives it, either of the two.
  std::vector<std::string> search = {"dpkg-query", "--search"};
  for (const std::string& library : libraries) {
    search.push_back(library);
    search.push_back("/usr" + library);
  }
  std::map<std::string, std::string> owners;
  for (const std::string& line : linesOf(bench.run(search).output)) {
    // "libc6:amd64: /lib/x86_64-linux-gnu/libc.so.6"
    const size_t separator = line.find(": /");
    if (line.starts_with("diversion") || separator == std::string::npos) {
      continue;
    }
    std::string path = line.substr(separator + 2);
    if (!libraries.contains(path) && path.starts_with("/usr")) {
      path = path.substr(4);
    }
    owners[path] = line.substr(0, line.find_first_of(":,"));
  }
  std::vector<std::string> show = {"dpkg-query", "--show", "--showformat=${Package} ${Provides}\n"};
  for (const auto& [library, owner] : owners) {
    show.push_back(owner);
  }
  std::map<std::string, std::set<std::string>> provided;
  for (const std::string& line : linesOf(bench.run(show).output)) {
    const size_t space = line.find(' ');
    provided[line.substr(0, space)] = firstWords(line.substr(space + 1));
  }
  std::map<std::string, std::set<std::string>> names;
  for (const auto& [library, owner] : owners) {
    names[library] = provided[owner];
    names[library].insert(owner);
  }
  return names;
}

// The package names a Depends clause allows ("a (>= 1) | b").
std::set<std::string> alternativesOf(const std::string& clause) {
  std::set<std::string> names;
  std::istringstream alternatives(clause);
  for (std::string alternative; std::getline(alternatives, alternative, '|');) {
    std::istringstream words(alternative);
    if (std::string name; words >> name) {
      names.insert(name);
    }
  }
  return names;
}

// Depends is what dpkg-shlibdeps made of the program's shared libraries: a
// clause for each library's package, and no clause for anything else.
TEST_F(PackageTest, DependsOnThePackagesOfTheLibrariesTheProgramLinks) {
  std::vector<std::string> clauses;
  std::istringstream depends(field("Depends"));
  for (std::string clause; std::getline(depends, clause, ',');) {
    clauses.push_back(trimmed(clause));
  }
  ASSERT_FALSE(clauses.empty());
  std::vector<bool> used(clauses.size(), false);

  // The libraries the program names (NEEDED), where the loader finds them.
  const std::filesystem::path program = unpacked() / "usr" / "bin" / "synth";
  const Finished dynamic = bench_.run({"objdump", "--private-headers", program.string()});
  ASSERT_EQ(dynamic.exitCode, 0) << bench_.errors();
  std::set<std::string> needed;
  for (const std::string& line : linesOf(dynamic.output)) {
    std::istringstream words(line);
    std::string tag, name;
    if (words >> tag >> name && tag == "NEEDED") {
      needed.insert(name);
    }
  }
  const Finished linked = bench_.run({"ldd", program.string()});
  ASSERT_EQ(linked.exitCode, 0) << bench_.errors();
  std::set<std::string> libraries;
  for (const std::string& line : linesOf(linked.output)) {
    // "\tlibfoo.so.1 => /lib/x86_64-linux-gnu/libfoo.so.1 (0x...)"
    std::istringstream words(line);
    std::string name, arrow, path;
    if (words >> name >> arrow >> path && arrow == "=>" && needed.contains(name)) {
      libraries.insert(path);
    }
  }
  EXPECT_EQ(libraries.size(), needed.size()) << dynamic.output << linked.output;

  const std::map<std::string, std::set<std::string>> holders = packageNamesOf(bench_, libraries);
  for (const std::string& library : libraries) {
    const auto names = holders.find(library);
    ASSERT_NE(names, holders.end()) << "no package holds " << library;
    bool named = false;
    for (size_t i = 0; i < clauses.size(); ++i) {
      const std::set<std::string> allowed = alternativesOf(clauses[i]);
      if (std::any_of(allowed.begin(), allowed.end(),
                      [&](const std::string& name) { return names->second.contains(name); })) {
        used[i] = true;
        named = true;
      }
    }
    EXPECT_TRUE(named) << library << " is from none of Depends";
  }
  for (size_t i = 0; i < clauses.size(); ++i) {
    EXPECT_TRUE(used[i]) << "'" << clauses[i] << "' is for no library of the program";
  }
}

// Unpacked, the program runs and its manual page reads.
TEST_F(PackageTest, UnpackedTheProgramRunsAndTheManualPageReads) {
  const std::filesystem::path root = unpacked();
  const Finished version = bench_.run({(root / "usr" / "bin" / "synth").string(), "--version"});
  EXPECT_EQ(version.exitCode, 0) << bench_.errors();
  EXPECT_EQ(version.output, std::string("synth ") + SYNTH_VERSION + "\n");

  const Finished manual =
      bench_.run({"man", "-l", (root / "usr" / "share" / "man" / "man1" / "synth.1.gz").string()},
                 {"MANPAGER=cat", "MANWIDTH=80", "LC_ALL=C.UTF-8"});
  EXPECT_EQ(manual.exitCode, 0) << bench_.errors();
  EXPECT_NE(manual.output.find("a real-time synthesizer played from the terminal"),
            std::string::npos)
      << manual.output;
  EXPECT_NE(manual.output.find(std::string("synth ") + SYNTH_VERSION), std::string::npos)
      << manual.output;
}

// lintian finds no error and no warning but those its overrides file
// (packaging/lintian-overrides) gives a reason for.
TEST_F(PackageTest, LintianFindsNoErrorAndNoWarning) {
  const Finished checked = bench_.run({"lintian", "--fail-on", "error,warning", package_.string()});
  EXPECT_EQ(checked.exitCode, 0) << checked.output << bench_.errors();
}

}  // namespace
