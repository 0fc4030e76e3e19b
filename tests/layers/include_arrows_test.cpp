// Every #include of the project points downwards: a folder includes only
// its own headers and those of the libraries its CMake file links. The
// links are read from the CMake files themselves, so the rule is the one
// the build follows.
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

// The folders whose code goes into the programs; tests, benchmarks and
// examples stand outside the layers.
const std::vector<std::string> CodeFolders = {"platform", "platform/host", "runtime", "strutil", "multitask",
                                              "screen",   "errreport",     "launcher", "door",   "editor",
                                              "promo",    "tools",         "doordemo"};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Layers {
  std::map<std::string, std::string> folderOf;           // library -> folder
  std::map<std::string, std::set<std::string>> linksOf;  // target -> targets it links
  std::map<std::string, std::set<std::string>> targetsIn; // folder -> targets defined there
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
  for (const auto& folder : CodeFolders) {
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

// The folders whose headers code in folder may include: its own, and those
// of every library its targets link, directly or through others.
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

// "platform/host/terminal.h" lies in platform/host; "platform/hardware/video.h" in platform.
std::string FolderOfHeader(const std::string& include) {
  std::string best;
  for (const auto& folder : CodeFolders)
    if (include.rfind(folder + "/", 0) == 0 && include.find('/', folder.size() + 1) == std::string::npos &&
        folder.size() > best.size())
      best = folder;
  return best;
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

TEST(IncludeArrows, NoIncludePointsUpwards) {
  Layers l = ReadLayers();
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  int checked = 0;
  for (const auto& folder : CodeFolders) {
    fs::path dir = Root / folder;
    if (!fs::is_directory(dir)) continue;
    std::set<std::string> allowed = Allowed(l, folder);
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      int lineNo = 0;
      for (std::string line; std::getline(in, line);) {
        ++lineNo;
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        std::string target = FolderOfHeader(m[1]);
        if (target.empty()) continue;  // a header of no layer (a generated one, say)
        ++checked;
        EXPECT_TRUE(allowed.count(target)) << folder << "/" << entry.path().filename().string() << ":" << lineNo
                                           << " includes " << m[1] << ", which " << folder << " does not link";
      }
    }
  }
  EXPECT_GT(checked, 100);
}
