// End-to-end cases kept as data.
//
// Each *.case file under the cases folder is one run of kex:
//
//     # comment lines
//     args: -silent prog.kex          the command line after the program name
//     compare: sets                   optional: exact (default) or sets
//     normalize: REGEX                optional, repeatable: matches become "<*>" before comparing
//     requires: search                optional: skipped while the model search is not built
//     requires: STAGE                 optional: skipped, the named stage is not built yet
//     readback: no                    optional: the residual program is not read back (why:
//                                     in a comment; see residualReadBack)
//     === file prog.kex               a file written into the run's working folder
//     ...
//     === stdin                       optional standard input
//     === stdout                      expected standard output (absent: empty)
//     === stderr                      expected standard error (absent: empty)
//     === status                      expected exit status (absent: 0)
//
// A file may hold a table of runs: each line "=== case NAME" starts one, which inherits
// everything given before the first such line and may then set its own headers ("normalize:"
// adds to the inherited patterns) and sections (a section replaces the inherited one; a file
// of the same name replaces the inherited file). Each run is a test of its own, FILE/NAME.
// One empty line just before an "=== case" line separates the runs and belongs to no section.
//
// With "compare: sets" a line holding a model ("{a, b}", possibly after a label such as
// "Best model: ") has its atoms sorted, and the lines of each stream are compared as a
// multiset: models come in the order instantiation and search meet them. A line
// "Diagnosis: h1 h2" has its hypotheses sorted the same way, and so have the literals of a
// plan's "STATE n: ", "ACTIONS: " and "PLAN...: " lines (each step of a plan line on its own,
// its "  COST: " left as it is).
//
// What a run with "-instantiate" prints must read back as a program: every such run that ends
// with status 0 also reads its standard output back (see residualReadBack).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CASE {
    std::string args;
    bool sets = false;
    bool requiresSearch = false;
    std::string requiresMissing; // a stage that is not built: the run is skipped
    bool readBack = true;
    std::vector<std::string> normalize;
    std::vector<std::pair<std::string, std::string>> files;
    bool hasStdin = false;
    std::string stdinText, stdoutText, stderrText;
    int status = 0;
};

std::string readFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Parses a case file into its runs: one unnamed run, or one per "=== case" line.
bool parseCase(const std::string &text, std::vector<std::pair<std::string, CASE>> &runs,
               std::string &error) {
    std::istringstream in(text);
    std::string line, section, name;
    CASE shared;
    CASE *c = &shared;
    bool inCase = false;
    std::string *target = nullptr;
    std::string statusText;
    auto finishStatus = [&]() {
        if (!statusText.empty()) c->status = std::stoi(statusText);
        statusText.clear();
    };
    while (std::getline(in, line)) {
        if (line.rfind("=== ", 0) == 0) {
            std::istringstream h(line.substr(4));
            h >> section;
            if (section == "case") {
                if (target && (*target == "\n" || target->ends_with("\n\n"))) target->pop_back();
                finishStatus();
                h >> name;
                runs.emplace_back(name, shared);
                c = &runs.back().second;
                inCase = true;
                target = nullptr;
                continue;
            }
            if (section == "file") {
                h >> name;
                auto same = std::find_if(c->files.begin(), c->files.end(),
                                         [&](const auto &f) { return f.first == name; });
                if (same == c->files.end()) {
                    c->files.emplace_back(name, "");
                    target = &c->files.back().second;
                } else {
                    same->second.clear();
                    target = &same->second;
                }
            } else if (section == "stdin") {
                c->hasStdin = true;
                target = &c->stdinText;
            } else if (section == "stdout") {
                target = &c->stdoutText;
            } else if (section == "stderr") {
                target = &c->stderrText;
            } else if (section == "status") {
                statusText.clear();
                target = &statusText;
            } else {
                error = "unknown section " + section;
                return false;
            }
            if (inCase) target->clear();
            continue;
        }
        if (!target) {
            if (line.empty() || line[0] == '#') continue;
            auto colon = line.find(':');
            if (colon == std::string::npos) {
                error = "bad header line: " + line;
                return false;
            }
            std::string key = line.substr(0, colon), value = line.substr(colon + 1);
            if (!value.empty() && value[0] == ' ') value.erase(0, 1);
            if (key == "args")
                c->args = value;
            else if (key == "compare")
                c->sets = value == "sets";
            else if (key == "normalize")
                c->normalize.push_back(value);
            else if (key == "requires" && value == "search")
                c->requiresSearch = true;
            else if (key == "requires")
                c->requiresMissing = value;
            else if (key == "readback" && value == "no")
                c->readBack = false;
            else {
                error = "unknown header " + key;
                return false;
            }
            continue;
        }
        *target += line;
        *target += '\n';
    }
    finishStatus();
    if (!inCase) runs.emplace_back("", shared);
    return true;
}

std::vector<std::string> splitArgs(const std::string &s) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (char ch : s) {
        if (ch == '\'') {
            quoted = !quoted;
            any = true;
        } else if (ch == ' ' && !quoted) {
            if (any) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += ch;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return out;
}

struct RESULT {
    std::string out, err;
    int status = -1;
};

RESULT run(const CASE &c, const fs::path &dir) {
    for (const auto &[name, content] : c.files) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    std::ofstream(dir / ".stdin", std::ios::binary) << c.stdinText;
    std::vector<std::string> args = splitArgs(c.args);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        FILE *in = freopen(".stdin", "r", stdin);
        FILE *out = freopen(".stdout", "w", stdout);
        FILE *err = freopen(".stderr", "w", stderr);
        if (!in || !out || !err) _exit(127);
        std::vector<char *> argv;
        std::string program = KEX_BINARY;
        argv.push_back(program.data());
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        alarm(120);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    RESULT r;
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = readFile(dir / ".stdout");
    r.err = readFile(dir / ".stderr");
    return r;
}

std::string applyNormalize(std::string s, const std::vector<std::string> &patterns) {
    for (const auto &p : patterns)
        s = std::regex_replace(s, std::regex(p), "<*>");
    return s;
}

// Splits the inside of "{...}" at top-level ", ".
std::vector<std::string> splitAtoms(const std::string &inner) {
    std::vector<std::string> atoms;
    int depth = 0;
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < inner.size(); ++i) {
        char ch = inner[i];
        if (ch == '"') quoted = !quoted;
        if (!quoted && (ch == '(' || ch == '{')) ++depth;
        if (!quoted && (ch == ')' || ch == '}')) --depth;
        if (!quoted && depth == 0 && ch == ',' && i + 1 < inner.size() && inner[i + 1] == ' ') {
            atoms.push_back(cur);
            cur.clear();
            ++i;
            continue;
        }
        cur += ch;
    }
    if (!cur.empty()) atoms.push_back(cur);
    return atoms;
}

// Splits at top-level blanks (outside quotes and parentheses).
std::vector<std::string> splitItems(const std::string &text) {
    std::vector<std::string> items;
    int depth = 0;
    bool quoted = false;
    std::string cur;
    for (char ch : text) {
        if (ch == '"') quoted = !quoted;
        if (!quoted && ch == '(') ++depth;
        if (!quoted && ch == ')') --depth;
        if (!quoted && depth == 0 && ch == ' ') {
            if (!cur.empty()) items.push_back(cur);
            cur.clear();
            continue;
        }
        cur += ch;
    }
    if (!cur.empty()) items.push_back(cur);
    return items;
}

// The literals of one step of a plan, sorted.
std::string sortedStep(const std::string &step) {
    std::vector<std::string> literals = splitAtoms(step);
    std::sort(literals.begin(), literals.end());
    std::string out;
    for (size_t i = 0; i < literals.size(); ++i)
        out += (i ? ", " : "") + literals[i];
    return out;
}

// A "STATE", "ACTIONS" or "PLAN" line with the literals of each step sorted.
bool canonicalPlanLine(std::string &line) {
    bool plan = line.rfind("PLAN", 0) == 0;
    if (!plan && line.rfind("STATE ", 0) != 0 && line.rfind("ACTIONS: ", 0) != 0) return false;
    size_t colon = line.find(": ");
    if (colon == std::string::npos) return false;
    std::string label = line.substr(0, colon + 2), rest = line.substr(colon + 2), cost;
    if (size_t at = rest.find("  COST: "); plan && at != std::string::npos) {
        cost = rest.substr(at);
        rest.erase(at);
    }
    std::string out = label;
    size_t start = 0;
    for (;;) {
        size_t end = plan ? rest.find("; ", start) : std::string::npos;
        out += sortedStep(rest.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        out += "; ";
        start = end + 2;
    }
    line = out + cost;
    return true;
}

std::string canonical(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    const std::string diagnosis = "Diagnosis:";
    while (std::getline(in, line)) {
        if (line.rfind(diagnosis, 0) == 0) {
            std::vector<std::string> items = splitItems(line.substr(diagnosis.size()));
            std::sort(items.begin(), items.end());
            line = diagnosis;
            for (const auto &item : items)
                line += " " + item;
            lines.push_back(line);
            continue;
        }
        if (canonicalPlanLine(line)) {
            lines.push_back(line);
            continue;
        }
        auto open = line.find('{');
        if (open != std::string::npos && !line.empty() && line.back() == '}') {
            std::vector<std::string> atoms =
                splitAtoms(line.substr(open + 1, line.size() - open - 2));
            std::sort(atoms.begin(), atoms.end());
            std::string rebuilt = line.substr(0, open + 1);
            for (size_t i = 0; i < atoms.size(); ++i)
                rebuilt += (i ? ", " : "") + atoms[i];
            line = rebuilt + "}";
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto &l : lines)
        out += l + "\n";
    return out;
}

// Whether the model search is built: a program with a disjunction needs it.
bool searchAvailable() {
    static const bool available = [] {
        CASE probe;
        probe.args = "-silent probe.kex";
        probe.files.emplace_back("probe.kex", "a v b.\n");
        fs::path dir =
            fs::temp_directory_path() / ("kex-e2e-" + std::to_string(getpid()) + "-probe");
        fs::remove_all(dir);
        fs::create_directories(dir);
        RESULT r = run(probe, dir);
        fs::remove_all(dir);
        return r.err.find("The model search is not available yet.") == std::string::npos;
    }();
    return available;
}

// A residual program is program text: what a successful "-instantiate" run printed is read
// back (and instantiated, which needs no search), and any message or failure is returned.
// "-satlike" writes atoms as numbers, and the dumps of "--print-..." are no program text.
std::string residualReadBack(const CASE &c, const RESULT &r, const fs::path &dir) {
    std::vector<std::string> args = splitArgs(c.args);
    auto has = [&](const std::string &a) {
        return std::find(args.begin(), args.end(), a) != args.end();
    };
    bool dump = std::any_of(args.begin(), args.end(),
                            [](const std::string &a) { return a.rfind("--", 0) == 0; });
    if (!c.readBack || r.status != 0 || !has("-instantiate") || has("-satlike") || dump) return "";
    CASE back;
    back.args = "-silent -instantiate .residual.kex";
    back.files.emplace_back(".residual.kex", r.out);
    RESULT again = run(back, dir);
    if (again.status == 0 && again.err.empty()) return "";
    return again.err + "status " + std::to_string(again.status) + "\n" + r.out;
}

class E2E_TEST : public ::testing::Test {
public:
    E2E_TEST(fs::path file, CASE c, std::string runName)
        : file(std::move(file)), c(std::move(c)), runName(std::move(runName)) {}
    void TestBody() override {
        if (c.requiresSearch && !searchAvailable()) GTEST_SKIP() << "needs the model search";
        if (!c.requiresMissing.empty()) GTEST_SKIP() << "needs " << c.requiresMissing;
        fs::path dir = fs::temp_directory_path() /
                       ("kex-e2e-" + std::to_string(getpid()) + "-" + file.stem().string() +
                        (runName.empty() ? "" : "-" + runName));
        fs::remove_all(dir);
        fs::create_directories(dir);
        RESULT r = run(c, dir);
        std::string readBack = residualReadBack(c, r, dir);
        fs::remove_all(dir);
        std::string out = applyNormalize(r.out, c.normalize);
        std::string err = applyNormalize(r.err, c.normalize);
        std::string wantOut = applyNormalize(c.stdoutText, c.normalize);
        std::string wantErr = applyNormalize(c.stderrText, c.normalize);
        if (c.sets) {
            EXPECT_EQ(canonical(wantOut), canonical(out)) << "stdout of " << file;
            EXPECT_EQ(canonical(wantErr), canonical(err)) << "stderr of " << file;
        } else {
            EXPECT_EQ(wantOut, out) << "stdout of " << file;
            EXPECT_EQ(wantErr, err) << "stderr of " << file;
        }
        EXPECT_EQ(c.status, r.status) << "status of " << file;
        EXPECT_EQ(readBack, "") << "the residual program of " << file << " does not read back";
    }

private:
    fs::path file;
    CASE c;
    std::string runName;
};

// A case file that cannot be read fails as a test of its own.
class BROKEN_CASE : public ::testing::Test {
public:
    explicit BROKEN_CASE(std::string message) : message(std::move(message)) {}
    void TestBody() override { FAIL() << message; }

private:
    std::string message;
};

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    fs::path root = KEX_CASES_DIR;
    std::vector<fs::path> files;
    for (const auto &e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".case") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto &f : files) {
        std::string suite = fs::relative(f.parent_path(), root).string();
        std::replace(suite.begin(), suite.end(), '/', '_');
        if (suite == ".") suite = "top";
        std::vector<std::pair<std::string, CASE>> runs;
        std::string error;
        if (!parseCase(readFile(f), runs, error)) {
            std::string name = f.stem().string();
            ::testing::RegisterTest(suite.c_str(), name.c_str(), nullptr, nullptr, __FILE__,
                                    __LINE__, [f, error]() -> ::testing::Test * {
                                        return new BROKEN_CASE(f.string() + ": " + error);
                                    });
            continue;
        }
        for (const auto &[runName, c] : runs) {
            std::string name = f.stem().string() + (runName.empty() ? "" : "/" + runName);
            ::testing::RegisterTest(
                suite.c_str(), name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                [f, c, runName]() -> ::testing::Test * { return new E2E_TEST(f, c, runName); });
        }
    }
    return RUN_ALL_TESTS();
}
