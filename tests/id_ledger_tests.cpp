// The id ledger: every product library in one process, as the program loads them. No library registers an id twice in
// one of its tables, and no two libraries answer one command id where the main frame routes commands, beyond the pairs
// listed in shared_command_ids.txt. Small fixture libraries show that both faults are found, and that two libraries'
// dialogs of one id each open their own.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kv/ui/id_ledger.h"
#include "kv/ui/msgmap.h"
#include "kv/ui/resource.h"
#include "product_libraries.h"

namespace {

// The library a file is, by its name: "libKVSpreadSheet.so" is KVSpreadSheet; this program (however it was
// started) is the test.
std::string LibraryName(const std::string& path)
{
    const auto base = [](const std::string& p) {
        return p.substr(p.rfind('/') + 1);
    };
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string name = base(path);
    if (n > 0 && name == base(std::string(self, static_cast<std::size_t>(n)))) return "the test";
    if (name.rfind("lib", 0) == 0) name = name.substr(3);
    return name.substr(0, name.find(".so"));
}

struct SharedCommands {
    std::string a, b;
    UINT first = 0, last = 0;
};

std::vector<SharedCommands> ReadSharedCommands()
{
    std::vector<SharedCommands> out;
    std::ifstream in(KV_SHARED_COMMAND_IDS);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        SharedCommands s;
        std::string ids;
        words >> s.a >> s.b >> ids;
        const std::size_t dash = ids.find('-');
        s.first = static_cast<UINT>(std::stoul(ids.substr(0, dash)));
        s.last = dash == std::string::npos ? s.first : static_cast<UINT>(std::stoul(ids.substr(dash + 1)));
        out.push_back(s);
    }
    return out;
}

bool Listed(const std::vector<SharedCommands>& shared, const std::string& a, const std::string& b, UINT first,
            UINT last)
{
    return std::any_of(shared.begin(), shared.end(), [&](const SharedCommands& s) {
        return ((s.a == a && s.b == b) || (s.a == b && s.b == a)) && s.first <= first && last <= s.last;
    });
}

// The faults of the ledger among the libraries named: ids registered twice in one library's table, and command
// ids of two libraries that meet in the frame's routing. The layer's own handlers are the defaults that views
// replace, and are not counted.
std::vector<std::string> LedgerFaults(const std::set<std::string>& libraries)
{
    std::vector<std::string> faults;
    for (const std::string& d : KVResourceDuplicates())
        if (libraries.count(LibraryName(d.substr(0, d.find(": "))))) faults.push_back(d);

    std::map<std::string, std::vector<std::pair<UINT, UINT>>> commands;
    for (const KVRoutedCommands& c : KVRoutedCommandIds()) {
        const std::string name = LibraryName(c.library);
        if (libraries.count(name) && name != "kvui") commands[name].push_back({c.first, c.last});
    }
    const std::vector<SharedCommands> shared = ReadSharedCommands();
    for (auto a = commands.begin(); a != commands.end(); ++a)
        for (auto b = std::next(a); b != commands.end(); ++b) {
            std::set<std::pair<UINT, UINT>> met;
            for (const auto& [af, al] : a->second)
                for (const auto& [bf, bl] : b->second) {
                    const UINT first = std::max(af, bf), last = std::min(al, bl);
                    if (first <= last && !Listed(shared, a->first, b->first, first, last)) met.insert({first, last});
                }
            for (const auto& [first, last] : met)
                faults.push_back(a->first + " and " + b->first + " both answer command " + std::to_string(first) +
                                 (last != first ? "-" + std::to_string(last) : ""));
        }
    return faults;
}

void* Open(const char* path, bool global)
{
    void* h = dlopen(path, RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
    EXPECT_NE(h, nullptr) << path << ": " << dlerror();
    return h;
}

void LoadProducts()
{
    static const bool loaded = [] {
        for (const Library& lib : kLibraries) Open(lib.path, lib.global);
        return true;
    }();
    (void)loaded;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts) out += t + "\n";
    return out;
}

}  // namespace

TEST(IdLedger, TheProductLibrariesAreInOrder)
{
    LoadProducts();
    std::set<std::string> names;
    for (const Library& lib : kLibraries) names.insert(lib.name);
    // The views answer their commands where the frame routes them.
    std::set<std::string> answering;
    for (const KVRoutedCommands& c : KVRoutedCommandIds()) answering.insert(LibraryName(c.library));
    for (const char* routed : {"KVSpreadSheet", "KVPlotter"}) EXPECT_TRUE(answering.count(routed)) << routed;
    EXPECT_EQ(Joined(LedgerFaults(names)), "");
}

TEST(IdLedger, TheLedgersRangesDoNotOverlap)
{
    for (std::size_t i = 0; i < std::size(kvids::kRanges); ++i) {
        EXPECT_LE(kvids::kRanges[i].first, kvids::kRanges[i].last) << kvids::kRanges[i].library;
        for (std::size_t j = i + 1; j < std::size(kvids::kRanges); ++j)
            EXPECT_TRUE(kvids::kRanges[i].last < kvids::kRanges[j].first ||
                        kvids::kRanges[j].last < kvids::kRanges[i].first)
                << kvids::kRanges[i].library << " and " << kvids::kRanges[j].library;
    }
}

// Two libraries with a dialog 4000 each, and their views answering one command; a third that registers its
// dialog 4000 twice.
TEST(IdLedger, FixtureLibrariesShowEachFaultAndOpenTheirOwnDialogs)
{
    void* exportDialog = Open(KV_LEDGER_FIXTURE_EXPORT, false);
    void* gravityDialog = Open(KV_LEDGER_FIXTURE_GRAVITY, false);
    void* twice = Open(KV_LEDGER_FIXTURE_TWICE, false);
    ASSERT_TRUE(exportDialog && gravityDialog && twice);

    using Caption = int (*)(char*, int);
    struct Case {
        void* library;
        const char* caption;
    };
    for (const Case& c : {Case{exportDialog, "Export"}, Case{gravityDialog, "Absolute Gravity"}}) {
        auto caption = reinterpret_cast<Caption>(dlsym(c.library, "LedgerDialogCaption"));
        ASSERT_NE(caption, nullptr);
        char text[64] = {};
        ASSERT_EQ(caption(text, sizeof text), 1);
        EXPECT_STREQ(text, c.caption) << "each library opens its own dialog 4000, whichever loaded last";
    }

    EXPECT_EQ(Joined(LedgerFaults({"ledger_export", "ledger_gravity"})),
              "ledger_export and ledger_gravity both answer command 18050\n");
    const std::vector<std::string> faults = LedgerFaults({"ledger_twice"});
    ASSERT_EQ(faults.size(), 1u) << Joined(faults);
    EXPECT_NE(faults[0].find("ledger_twice.so: dialog 4000 is registered twice with different contents"),
              std::string::npos)
        << faults[0];
    // Each fault stays with its library: the export and gravity libraries register nothing twice.
    EXPECT_EQ(Joined(LedgerFaults({"ledger_export"})), "");
}
