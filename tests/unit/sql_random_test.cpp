// Random conjunctive SQL queries answered by kex -FS and by a nested-loop evaluator written
// here: random relations of facts, a FROM list with self joins, qualified select items and
// equalities between any two columns, and every other query over a view of its own, which may
// shadow a relation. Every FROM item takes part, also one that no column
// names: an empty one leaves no row. Answers are compared as sets of printed lines, so the tab
// widths are checked too.
#include "support/process.h"
#include "support/temp_folder.h"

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

// The rows of the query's answer over the relations.
std::set<std::vector<std::string>> evaluate(const std::vector<RELATION> &relations,
                                            const QUERY &q) {
    std::set<std::vector<std::string>> answer;
    for (unsigned r : q.from)
        if (relations[r].rows.empty()) return answer;
    std::vector<size_t> row(q.from.size(), 0);
    auto value = [&](const COLUMN &c) -> const std::string & {
        return relations[q.from[c.item]].rows[row[c.item]][c.attribute];
    };
    // Odometer over the rows of the items.
    for (;;) {
        bool holds = true;
        for (const auto &[l, r] : q.equal)
            holds = holds && value(l) == value(r);
        if (holds) {
            std::vector<std::string> tuple;
            for (const COLUMN &c : q.select)
                tuple.push_back(value(c));
            answer.insert(tuple);
        }
        size_t i = 0;
        for (; i < q.from.size(); ++i) {
            if (++row[i] < relations[q.from[i]].rows.size()) break;
            row[i] = 0;
        }
        if (i == q.from.size()) return answer;
    }
}

// The answer as printed: each row one line.
std::set<std::string> printed(const std::set<std::vector<std::string>> &rows) {
    std::set<std::string> lines;
    for (const std::vector<std::string> &row : rows) {
        std::string line;
        for (const std::string &value : row)
            line += cell(value);
        lines.insert(line);
    }
    return lines;
}

// The SELECT block of the query over the relations, its FROM items named t0, t1, ...
std::string blockText(const std::vector<RELATION> &relations, const QUERY &q) {
    // Appended piece by piece: g++ 12 warns falsely about "t" + std::to_string(...).
    auto text = [&](const COLUMN &c) {
        return std::string("t")
            .append(std::to_string(c.item))
            .append(".")
            .append(relations[q.from[c.item]].attributes[c.attribute]);
    };
    std::string sql = "SELECT ";
    for (size_t i = 0; i < q.select.size(); ++i)
        sql += (i ? ", " : "") + text(q.select[i]);
    sql += " FROM ";
    for (size_t i = 0; i < q.from.size(); ++i)
        sql += (i ? ", " : "") + relations[q.from[i]].name + " t" + std::to_string(i);
    for (size_t i = 0; i < q.equal.size(); ++i)
        sql += (i ? " AND " : " WHERE ") + text(q.equal[i].first) + " = " + text(q.equal[i].second);
    return sql;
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

    for (int round = 0; round < 40; ++round) {
        std::vector<RELATION> relations(3);
        std::string schema = "DATALOG SCHEMA ", facts;
        for (size_t r = 0; r < relations.size(); ++r) {
            RELATION &rel = relations[r];
            rel.name = std::string("r")
                           .append(std::to_string(round))
                           .append("_")
                           .append(std::to_string(r));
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
        auto randomQuery = [&](const std::vector<RELATION> &over, size_t columns) {
            QUERY q;
            for (unsigned n = 1 + pick(3); n > 0; --n)
                q.from.push_back(pick(over.size()));
            auto column = [&]() {
                unsigned item = pick(q.from.size());
                return COLUMN{item, pick(over[q.from[item]].attributes.size())};
            };
            for (size_t n = columns; n > 0; --n)
                q.select.push_back(column());
            for (unsigned n = pick(4); n > 0; --n)
                q.equal.emplace_back(column(), column());
            return q;
        };
        // Every other round the query reads a view over the relations, named like one of
        // them (which it then shadows) or not.
        std::vector<RELATION> visible = relations;
        std::string sql = schema + ";\n";
        if (round % 2 == 1) {
            RELATION view;
            unsigned shadowed = pick(relations.size() + 1);
            view.name = shadowed < relations.size() ? relations[shadowed].name : "v";
            // Its own name inside its query would mean the view itself.
            std::vector<RELATION> others = relations;
            if (shadowed < relations.size()) others.erase(others.begin() + shadowed);
            QUERY definition = randomQuery(others, 1 + pick(2));
            for (size_t a = 0; a < definition.select.size(); ++a)
                view.attributes.push_back(names[a]);
            std::set<std::vector<std::string>> rows = evaluate(others, definition);
            view.rows.assign(rows.begin(), rows.end());
            sql += "WITH " + view.name + "(";
            for (size_t a = 0; a < view.attributes.size(); ++a)
                sql += (a ? "," : "") + view.attributes[a];
            sql += ") AS (" + blockText(others, definition) + ")\n";
            if (shadowed < relations.size())
                visible[shadowed] = view;
            else
                visible.push_back(view);
        }
        QUERY q = randomQuery(visible, 1 + pick(3));
        sql += blockText(visible, q) + ";\n";
        folder.write("facts.dl", facts);
        folder.write("q.sql", sql);

        int status = 0;
        std::string out = run(folder.path, status);
        std::set<std::string> got;
        size_t start = 0;
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            got.insert(out.substr(start, end - start));
        EXPECT_EQ(status, 0) << sql << facts << out;
        EXPECT_EQ(got, printed(evaluate(visible, q))) << sql << facts;
    }
}

} // namespace
