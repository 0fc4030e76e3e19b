// Every arrow of the project points downwards. The layer order is written
// down here, part by part: a library may link only libraries of the parts
// below its own, and a file may include only the headers of its own part
// and of parts below it that its library links. The links are read from
// the CMake files themselves, so the rule is the one the build follows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Root = PROJECT_SOURCE;

// The layers from the bottom up. Parts of one level may not use each other.
// A part is a folder of code, or (platform/machine) the files of one name,
// which then stand apart from the rest of their folder.
const std::vector<std::pair<std::string, int>> LayerOrder = {
    // clang-format off
    {"platform", 0},           // the code page, the machine's profile
    {"platform/keys", 1},      // terminal bytes to BIOS keys
    {"platform/hardware", 1},  // memory, video, VGA, clock, interrupts
    {"platform/bios", 2},
    {"platform/dos", 3},
    {"platform/drivers", 4},   // EMS, XMS, FOSSIL, the interpreter
    {"platform/machine", 5},   // power-on of all of them
    {"platform/host", 6},
    {"runtime", 6},
    {"strutil", 7},
    {"multitask", 7},
    {"screen", 7},
    {"promo", 7},
    {"errreport", 8},
    {"launcher", 8},
    {"door", 8},
    {"editor", 9},
    {"tools", 10},
    {"doordemo", 10},
};
// clang-format on

// The folders whose CMake files define the libraries and programs; tests,
// benchmarks and examples stand outside the layers.
const std::vector<std::string> CmakeFolders = {"platform", "platform/host", "runtime",  "strutil", "multitask",
                                               "screen",   "errreport",     "launcher", "door",    "editor",
                                               "promo",    "tools",         "doordemo"};

int LevelOf(const std::string& part) {
  for (const auto& [name, level] : LayerOrder)
    if (name == part) return level;
  return -1;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Layers {
  std::map<std::string, std::string> folderOf;             // library -> folder
  std::map<std::string, std::set<std::string>> linksOf;    // target -> targets it links
  std::map<std::string, std::set<std::string>> targetsIn;  // folder -> targets defined there
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

Layers ReadLayers() {
  Layers l;
  const std::regex call(R"((pivara_library|add_library|add_executable|target_link_libraries)\s*\(([^)]*)\))");
  for (const auto& folder : CmakeFolders) {
    fs::path cmake = Root / folder / "CMakeLists.txt";
    if (!fs::exists(cmake)) continue;
    std::string text = ReadFile(cmake);
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
      std::string kind = (*it)[1];
      std::vector<std::string> args = Words((*it)[2]);
      if (args.empty()) continue;
      const std::string& target = args[0];
      if (kind != "target_link_libraries") {
        l.targetsIn[folder].insert(target);
        l.folderOf[target] = folder;
      }
      if (kind == "pivara_library" || kind == "target_link_libraries")
        for (std::size_t i = 1; i < args.size(); ++i)
          if (args[i] != "PUBLIC" && args[i] != "PRIVATE" && args[i] != "INTERFACE") l.linksOf[target].insert(args[i]);
    }
  }
  return l;
}

// The folder whose CMake file builds the code of a folder: platform's parts
// all go into the one platform library.
std::string BuildFolderOf(const std::string& folder) {
  std::string best;
  for (const auto& f : CmakeFolders)
    if ((folder == f || folder.rfind(f + "/", 0) == 0) && f.size() > best.size()) best = f;
  return best;
}

// The folders whose headers code built in folder may include: its own, and
// those of every library its targets link, directly or through others.
std::set<std::string> Allowed(const Layers& l, const std::string& folder) {
  std::set<std::string> folders{folder}, seen;
  std::vector<std::string> todo;
  auto in = l.targetsIn.find(folder);
  if (in != l.targetsIn.end()) todo.assign(in->second.begin(), in->second.end());
  while (!todo.empty()) {
    std::string t = todo.back();
    todo.pop_back();
    if (!seen.insert(t).second) continue;
    auto f = l.folderOf.find(t);
    if (f != l.folderOf.end()) folders.insert(f->second);
    auto links = l.linksOf.find(t);
    if (links != l.linksOf.end())
      for (const auto& next : links->second) todo.push_back(next);
  }
  return folders;
}

// The part a project path ("platform/dos/psp.h", "editor/main.cpp") belongs
// to: a part named by the file itself, else the deepest part folder.
std::string PartOf(const std::string& path) {
  fs::path p(path);
  std::string stem = (p.parent_path() / p.stem()).string();
  if (LevelOf(stem) >= 0) return stem;
  std::string best;
  for (const auto& [name, level] : LayerOrder)
    if (path.rfind(name + "/", 0) == 0 && path.find('/', name.size() + 1) == std::string::npos &&
        name.size() > best.size())
      best = name;
  return best;
}

// Every link between the project's own libraries that does not run down
// the order, as "target -> library".
std::vector<std::string> UpwardLinks(const Layers& l) {
  std::vector<std::string> out;
  for (const auto& [target, links] : l.linksOf) {
    auto from = l.folderOf.find(target);
    if (from == l.folderOf.end()) continue;
    for (const auto& link : links) {
      auto to = l.folderOf.find(link);
      if (to == l.folderOf.end() || to->second == from->second) continue;  // a host library, or its own folder
      if (LevelOf(to->second) >= LevelOf(from->second)) out.push_back(target + " -> " + link);
    }
  }
  return out;
}

// The files of the code, by their project paths, in every folder of the
// layers and below.
std::vector<std::string> CodeFiles() {
  std::vector<std::string> out;
  for (const auto& folder : CmakeFolders) {
    fs::path dir = Root / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::string rel = fs::relative(entry.path(), Root).string();
      if (BuildFolderOf(fs::path(rel).parent_path().string()) == folder) out.push_back(rel);
    }
  }
  return out;
}

}  // namespace

TEST(IncludeArrows, TheLinkLinesAreRead) {
  Layers l = ReadLayers();
  // The foundation of the layers, as the CMake files state it.
  EXPECT_EQ(l.folderOf["platform"], "platform");
  EXPECT_EQ(l.folderOf["platform_host"], "platform/host");
  EXPECT_TRUE(Allowed(l, "runtime").count("platform"));
  EXPECT_FALSE(Allowed(l, "platform").count("runtime"));
  EXPECT_FALSE(Allowed(l, "platform").count("platform/host"));
  EXPECT_TRUE(Allowed(l, "editor").count("door"));
}

TEST(IncludeArrows, EveryFolderOfCodeHasItsPlaceInTheOrder) {
  std::set<std::string> folders;
  for (const auto& file : CodeFiles()) folders.insert(fs::path(file).parent_path().string());
  EXPECT_GT(folders.size(), 15u);
  for (const auto& folder : folders) EXPECT_GE(LevelOf(folder), 0) << folder << " is missing from LayerOrder";
  for (const auto& folder : CmakeFolders) EXPECT_GE(LevelOf(folder), 0) << folder;
}

TEST(IncludeArrows, PartsAreFoundByFolderAndByName) {
  struct {
    const char* path;
    const char* part;
  } cases[] = {
      // clang-format off
      {"platform/codepage.h", "platform"},         {"platform/machine.cpp", "platform/machine"},
      {"platform/dos/psp.h", "platform/dos"},      {"platform/hardware/clock.cpp", "platform/hardware"},
      {"platform/host/terminal.h", "platform/host"}, {"editor/main.cpp", "editor"},
      {"runtime/console.h", "runtime"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(PartOf(c.path), c.part) << c.path;
}

TEST(IncludeArrows, ALinkThatRunsUpwardIsFound) {
  Layers l = ReadLayers();
  // As if screen's CMake file linked the editor, or the run time its presenters.
  struct {
    const char* target;
    const char* link;
  } cases[] = {{"screen", "editor"}, {"runtime", "platform_host"}, {"platform", "runtime"}, {"strutil", "multitask"}};
  for (const auto& c : cases) {
    Layers bad = l;
    bad.linksOf[c.target].insert(c.link);
    std::vector<std::string> found = UpwardLinks(bad);
    EXPECT_EQ(found, std::vector<std::string>{std::string(c.target) + " -> " + c.link});
  }
}

TEST(IncludeArrows, NoLinkRunsUpward) {
  Layers l = ReadLayers();
  std::size_t links = 0;
  for (const auto& [target, to] : l.linksOf) links += to.size();
  EXPECT_GT(links, 20u);
  EXPECT_EQ(UpwardLinks(l), std::vector<std::string>{});
}

TEST(IncludeArrows, NoIncludePointsUpwards) {
  Layers l = ReadLayers();
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  int checked = 0, insidePlatform = 0;
  for (const auto& file : CodeFiles()) {
    std::string part = PartOf(file);
    std::set<std::string> linked = Allowed(l, BuildFolderOf(fs::path(file).parent_path().string()));
    std::ifstream in(Root / file);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
      ++lineNo;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      std::string target = PartOf(m[1]);
      if (target.empty()) continue;  // a header of no layer (a generated one, say)
      ++checked;
      if (part.rfind("platform/", 0) == 0 && target.rfind("platform", 0) == 0) ++insidePlatform;
      if (target == part) continue;
      std::string where = file + ":" + std::to_string(lineNo) + " includes " + std::string(m[1]);
      EXPECT_LT(LevelOf(target), LevelOf(part)) << where << ", which lies in " << target << ", not below " << part;
      EXPECT_TRUE(linked.count(BuildFolderOf(target))) << where << ", which " << part << " does not link";
    }
  }
  EXPECT_GT(checked, 100);
  EXPECT_GT(insidePlatform, 50);  // the sub-folders of platform are read too
}
