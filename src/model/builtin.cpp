#include "model/builtin.h"

#include "model/atom.h"

#include <cassert>

namespace kex {

std::unordered_map<unsigned long, BUILTIN_TYPE *> &BUILTIN_TYPE::index_builtin_map() {
    static auto *map = new std::unordered_map<unsigned long, BUILTIN_TYPE *>();
    return *map;
}

const BUILTIN_TYPE *BUILTIN_TYPE::lookup(unsigned long predicate) {
    auto &map = index_builtin_map();
    auto it = map.find(predicate);
    return it == map.end() ? nullptr : it->second;
}

void BUILTIN_TYPE::clearIndexBuiltinMap() {
    auto &map = index_builtin_map();
    for (auto &entry : map)
        delete entry.second;
    map.clear();
}

BUILTIN_TYPE *BUILTIN_TYPE::create(int id) {
    switch (id) {
    case 0:
        return new EQUALITY_BUILTIN();
    case 1:
        return new INEQUALITY_BUILTIN();
    case 2:
        return new LESS_BUILTIN();
    case 3:
        return new GREATER_BUILTIN();
    case 4:
        return new LESS_OR_EQ_BUILTIN();
    case 5:
        return new GREATER_OR_EQ_BUILTIN();
    case 6:
        return new INT_BUILTIN();
    case 7:
        return new PREC_BUILTIN();
    case 8:
        return new SUCC_BUILTIN();
    case 9:
        return new MOD_BUILTIN();
    case 10:
        return new ABSDIFF_BUILTIN();
    case 11:
        return new ADD_BUILTIN();
    case 12:
        return new MULT_BUILTIN();
    case 13:
        return new SUBT_BUILTIN();
    case 14:
        return new DIV_BUILTIN();
    default:
        return nullptr;
    }
}

// Evaluation is not written yet: every builtin literal fails.
#define KEX_EVAL_STUB(CLASS)                                                                       \
    bool CLASS::evaluate(const LITERAL &, TERM *, unsigned) const {                                \
        return false;                                                                              \
    }
KEX_EVAL_STUB(EQUALITY_BUILTIN)
KEX_EVAL_STUB(INEQUALITY_BUILTIN)
KEX_EVAL_STUB(LESS_BUILTIN)
KEX_EVAL_STUB(GREATER_BUILTIN)
KEX_EVAL_STUB(LESS_OR_EQ_BUILTIN)
KEX_EVAL_STUB(GREATER_OR_EQ_BUILTIN)
KEX_EVAL_STUB(PREC_BUILTIN)
KEX_EVAL_STUB(SUCC_BUILTIN)
KEX_EVAL_STUB(MOD_BUILTIN)
KEX_EVAL_STUB(ABSDIFF_BUILTIN)
KEX_EVAL_STUB(ADD_BUILTIN)
KEX_EVAL_STUB(MULT_BUILTIN)
KEX_EVAL_STUB(SUBT_BUILTIN)
KEX_EVAL_STUB(DIV_BUILTIN)
#undef KEX_EVAL_STUB
bool INT_BUILTIN::evaluate(const LITERAL &, TERM *, cell &) const {
    return false;
}

int ATOM::getBuiltinID() const {
    const BUILTIN_TYPE *b = BUILTIN_TYPE::lookup(getIndex());
    assert(b && "builtin looked up after the registry was cleared");
    return b->getId();
}

bool ATOM::isBuiltinOutputVar(const TERM &t) const {
    std::span<const TERM> params = getParams();
    size_t i = 0;
    while (i < params.size() && (params[i] != t) != 0)
        ++i;
    if (i == params.size()) return false;
    const BUILTIN_TYPE *b = BUILTIN_TYPE::lookup(getIndex());
    assert(b && "builtin looked up after the registry was cleared");
    int n = b->getNeedToBeBound();
    return n == 0 || static_cast<int>(i) >= n;
}

} // namespace kex
