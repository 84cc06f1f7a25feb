// Random conjunctive SQL queries answered by kex -FS and by a nested-loop evaluator written
// here: random relations of facts, a FROM list with self joins, qualified select items and
// equalities between any two columns. The evaluator follows the front-end's meaning of a FROM
// item that no column names (it does not restrict the answer). Answers are compared as sets
// of printed lines, so the tab widths are checked too.
#include "support/files.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kex::test::PROCESS_RESULT;
using kex::test::runKex;
using kex::test::TEMP_FOLDER;

namespace {

struct RELATION {
    std::string name;
    std::vector<std::string> attributes;
    std::vector<std::vector<std::string>> rows;
};

struct COLUMN {
    unsigned item;      // FROM item
    unsigned attribute; // position in its relation's schema
};

struct QUERY {
    std::vector<unsigned> from; // relation of each FROM item
    std::vector<COLUMN> select;
    std::vector<std::pair<COLUMN, COLUMN>> equal;
};

std::string cell(const std::string &value) {
    bool integer = value.find_first_not_of("0123456789") == std::string::npos;
    return value + (integer || value.size() <= 7 ? "\t\t" : "\t");
}

std::set<std::string> evaluate(const std::vector<RELATION> &relations, const QUERY &q) {
    // Only the FROM items some column names take part.
    std::vector<bool> used(q.from.size(), false);
    for (const COLUMN &c : q.select)
        used[c.item] = true;
    for (const auto &[l, r] : q.equal)
        used[l.item] = used[r.item] = true;
    std::set<std::string> answer;
    std::vector<size_t> row(q.from.size(), 0);
    auto value = [&](const COLUMN &c) -> const std::string & {
        return relations[q.from[c.item]].rows[row[c.item]][c.attribute];
    };
    // Odometer over the rows of the used items.
    for (;;) {
        bool empty = false;
        for (size_t i = 0; i < q.from.size(); ++i)
            if (used[i] && relations[q.from[i]].rows.empty()) empty = true;
        if (empty) return answer;
        bool holds = true;
        for (const auto &[l, r] : q.equal)
            holds = holds && value(l) == value(r);
        if (holds) {
            std::string line;
            for (const COLUMN &c : q.select)
                line += cell(value(c));
            answer.insert(line);
        }
        size_t i = 0;
        for (; i < q.from.size(); ++i) {
            if (!used[i]) continue;
            if (++row[i] < relations[q.from[i]].rows.size()) break;
            row[i] = 0;
        }
        if (i == q.from.size()) return answer;
    }
}

// What kex printed, standard error after standard output: any message fails the comparison.
std::string run(const fs::path &dir, int &status) {
    PROCESS_RESULT r =
        runKex({"-silent", "-FS", (dir / "facts.dl").string(), (dir / "q.sql").string()});
    status = r.status;
    return r.out + r.err;
}

TEST(SqlRandom, ConjunctiveQueriesAgreeWithNestedLoops) {
    std::mt19937 random(20261215);
    auto pick = [&](size_t n) { return static_cast<unsigned>(random() % n); };
    const std::vector<std::string> values = {"k", "kappa", "longvalue", "0", "7", "12345678"};
    const std::vector<std::string> names = {"a", "b", "c", "d"};
    TEMP_FOLDER folder("sql-random");

    for (int round = 0; round < 30; ++round) {
        std::vector<RELATION> relations(3);
        std::string schema = "DATALOG SCHEMA ", facts;
        for (size_t r = 0; r < relations.size(); ++r) {
            RELATION &rel = relations[r];
            rel.name = "r" + std::to_string(round) + "_" + std::to_string(r);
            unsigned arity = 1 + pick(3);
            for (unsigned a = 0; a < arity; ++a)
                rel.attributes.push_back(names[a]);
            std::set<std::vector<std::string>> rows;
            for (unsigned n = pick(6); n > 0; --n) {
                std::vector<std::string> row;
                for (unsigned a = 0; a < arity; ++a)
                    row.push_back(values[pick(values.size())]);
                rows.insert(row);
            }
            rel.rows.assign(rows.begin(), rows.end());
            schema += (r ? ", " : "") + rel.name + "(";
            for (unsigned a = 0; a < arity; ++a)
                schema += (a ? "," : "") + rel.attributes[a];
            schema += ")";
            for (const auto &row : rel.rows) {
                facts += rel.name + "(";
                for (size_t a = 0; a < row.size(); ++a)
                    facts += (a ? "," : "") + row[a];
                facts += ").\n";
            }
        }
        QUERY q;
        for (unsigned n = 1 + pick(3); n > 0; --n)
            q.from.push_back(pick(relations.size()));
        auto column = [&]() {
            unsigned item = pick(q.from.size());
            return COLUMN{item, pick(relations[q.from[item]].attributes.size())};
        };
        for (unsigned n = 1 + pick(3); n > 0; --n)
            q.select.push_back(column());
        for (unsigned n = pick(4); n > 0; --n)
            q.equal.emplace_back(column(), column());

        auto text = [&](const COLUMN &c) {
            std::string t = "t";
            t += std::to_string(c.item);
            t += '.';
            t += relations[q.from[c.item]].attributes[c.attribute];
            return t;
        };
        std::string sql = schema + ";\nSELECT ";
        for (size_t i = 0; i < q.select.size(); ++i)
            sql += (i ? ", " : "") + text(q.select[i]);
        sql += " FROM ";
        for (size_t i = 0; i < q.from.size(); ++i)
            sql += (i ? ", " : "") + relations[q.from[i]].name + " t" + std::to_string(i);
        for (size_t i = 0; i < q.equal.size(); ++i)
            sql += (i ? " AND " : " WHERE ") + text(q.equal[i].first) + " = " +
                   text(q.equal[i].second);
        sql += ";\n";
        folder.write("facts.dl", facts);
        folder.write("q.sql", sql);

        int status = 0;
        std::string out = run(folder.path, status);
        std::set<std::string> got;
        size_t start = 0;
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            got.insert(out.substr(start, end - start));
        EXPECT_EQ(status, 0) << sql << facts << out;
        EXPECT_EQ(got, evaluate(relations, q)) << sql << facts;
    }
}

} // namespace
