#include "grounding/index.h"

#include "grounding/grounding.h"
#include "model/program.h"

#include <algorithm>

namespace kex {

// Copies each flat range into its own vector: offsets {0, 2, 5} give list 0 the entries flat[0..2)
// and list 1 flat[2..5).
void KEYED_LISTS::thaw() {
    lists.resize(keys.size());
    for (size_t l = 0; l < keys.size(); ++l)
        lists[l].assign(flat.begin() + offsets[l], flat.begin() + offsets[l + 1]);
    // Swapping in empty vectors frees their memory and leaves offsets empty, which is what makes
    // isFlat false from now on.
    std::vector<uint32_t>().swap(offsets);
    std::vector<uint32_t>().swap(flat);
}

void KEYED_LISTS::erase(const TERM &key, uint32_t tuple) {
    // The flat form cannot shrink one list, so any erase thaws first, even for a key that is
    // absent.
    if (isFlat()) thaw();
    uint32_t l = table.find(hashOf(key), [&](uint32_t i) { return keys[i] == key; });
    if (l == ID_TABLE::NONE) return;
    std::vector<uint32_t> &list = lists[l];
    auto it = std::find(list.begin(), list.end(), tuple);
    if (it == list.end()) return;
    // The order inside one key's list is free: fill the gap with the last entry.
    *it = list.back();
    list.pop_back();
}

// Every part gets one KEYED_LISTS per argument whatever the type; serves decides which are ever
// used, and each argument starts unindexed.
INDEX_TYPE::INDEX_TYPE(uint32_t predicate, int type)
    : predicate(predicate), arity(ATOM::Predicates().arity[predicate]), type(type),
      kinds(arity, INDEX_KIND_NONE) {
    for (unsigned part = PART_EDB; part <= PART_DELTA_UNDEFINED; ++part)
        parts[part].resize(arity);
}

void INDEX_TYPE::clearDelta() {
    for (unsigned part : {PART_DELTA_POSITIVE, PART_DELTA_UNDEFINED})
        for (KEYED_LISTS &k : parts[part])
            k.clear();
    for (int &k : kinds)
        if (k == INDEX_KIND_I_DELTANF) k = INDEX_KIND_I;
}

// ---------------------------------------------------------------------------------------------
// Choosing and building indices

void GROUNDING::computeIndices(const OrderedBody &body) {
    timer[TIMER_INDEXING].start();
    const int *binders = body.getBinders();
    for (unsigned i = 0; i < body.getSize(); ++i) {
        const LITERAL &l = body.literalAt(i);
        // The aggregate's inner atom is indexed as non-recursive; the aggregate literal itself
        // gets no index.
        if (l.atom.isAggregate()) {
            const ATOM &inner = innerAtom(l.atom);
            int a = chooseParameter(inner, static_cast<int>(i), binders, false);
            if (a != -1) createIndexFor(inner, static_cast<unsigned>(a), false);
            continue;
        }
        if (l.negative || l.atom.isBuiltin() || !l.atom.hasParams()) continue;
        bool r = body.isRecursivePred(l);
        int a = chooseParameter(l.atom, static_cast<int>(i), binders, r);
        if (a != -1) createIndexFor(l.atom, static_cast<unsigned>(a), r);
    }
    timer[TIMER_INDEXING].stop();
}

// A variable counts as bound only when its binder lies strictly before position, so the literal's
// own variables never qualify.
int GROUNDING::chooseParameter(const ATOM &atom, int position, const int *binders, bool recursive) {
    // A variable no literal binds (one local to an aggregate) is not bound.
    return mostSelectiveBoundArgument(
        atom, recursive, [&](unsigned v) { return binders[v] >= 0 && binders[v] < position; });
}

void GROUNDING::fillIndex(INDEX_TYPE &index, unsigned argument, const ATOMSET *set,
                          PART_OF_INTERPRET part) {
    // With no set for that part nothing is built, yet the caller still marks the argument indexed,
    // so later inserts land in fresh lists.
    if (!set) return;
    const TERM_TUPLES &tuples = TERM_TUPLES::table();
    auto each = [&](auto &&f) {
        set->forEachTuple([&](uint32_t t) {
            std::span<const TERM> args = tuples.get(t);
            // A tuple shorter than the argument has nothing to key on and is skipped.
            if (argument < args.size()) f(args[argument], t);
        });
    };
    index.build(argument, part, each, set->size());
}

void GROUNDING::createIndexFor(const ATOM &atom, unsigned argument, bool recursive) {
    uint32_t p = atom.getIndex();
    if (p >= indices.size()) indices.resize(p + 1);
    PREDICATE_NAMES::TYPE type = ATOM::Predicates().type[p];
    std::unique_ptr<INDEX_TYPE> &index = indices[p];
    if (type == PREDICATE_NAMES::TYPE_EDB) {
        if (!index) index = std::make_unique<INDEX_TYPE>(p, INDEX_TYPE::INDEX_ON_EDB);
        // An EDB argument is filled only once; nothing here refills it.
        if (index->kinds[argument] != INDEX_KIND_NONE) return;
        fillIndex(*index, argument, EDB.getSet(p), PART_EDB);
        index->kinds[argument] = INDEX_KIND_EDB;
        return;
    }
    if (type != PREDICATE_NAMES::TYPE_IDB) return;
    if (!index) {
        index = std::make_unique<INDEX_TYPE>(p, recursive ? INDEX_TYPE::INDEX_ON_I_DELTANF
                                                          : INDEX_TYPE::INDEX_ON_I);
        // deltaIndexed records each predicate whose index also serves Delta.
        if (recursive) deltaIndexed.push_back(p);
    }
    // A predicate that grows again (a later level) needs its Delta parts: an index made while
    // it was complete learns to serve them.
    if (recursive && index->type == INDEX_TYPE::INDEX_ON_I) {
        index->type = INDEX_TYPE::INDEX_ON_I_DELTANF;
        deltaIndexed.push_back(p);
    }
    int &kind = index->kinds[argument];
    if (kind == INDEX_KIND_NONE) {
        fillIndex(*index, argument, I.positive.getSet(p), PART_I_POSITIVE);
        fillIndex(*index, argument, I.undefined.getSet(p), PART_I_UNDEFINED);
        kind = INDEX_KIND_I;
    }
    // Reached both for a fresh index and after clearDelta stepped the kind back, so each
    // iteration's Delta parts are filled once.
    if (recursive && kind == INDEX_KIND_I) {
        fillIndex(*index, argument, Delta->positive.getSet(p), PART_DELTA_POSITIVE);
        fillIndex(*index, argument, Delta->undefined.getSet(p), PART_DELTA_UNDEFINED);
        kind = INDEX_KIND_I_DELTANF;
    }
}

void GROUNDING::indexEnterI(const ATOM &atom, PART_OF_INTERPRET part) {
    uint32_t p = atom.getIndex();
    if (p >= indices.size() || !indices[p]) return;
    INDEX_TYPE &index = *indices[p];
    std::span<const TERM> args = atom.getParams();
    // Only arguments already indexed take the atom, and insert ignores a part the index's type
    // does not serve.
    for (unsigned i = 0; i < index.arity && i < args.size(); ++i)
        if (index.kinds[i] != INDEX_KIND_NONE) index.insert(i, args[i], atom.getTuple(), part);
}

void GROUNDING::indexLeaveIUndefined(const ATOM &atom) {
    uint32_t p = atom.getIndex();
    if (p >= indices.size() || !indices[p]) return;
    INDEX_TYPE &index = *indices[p];
    std::span<const TERM> args = atom.getParams();
    for (unsigned i = 0; i < index.arity && i < args.size(); ++i)
        if (index.kinds[i] != INDEX_KIND_NONE)
            index.erase(i, args[i], atom.getTuple(), PART_I_UNDEFINED);
}

void GROUNDING::deleteIndices() {
    // Resetting keeps the vector's size, so every slot reads as unindexed and the next request
    // rebuilds from scratch.
    for (auto &index : indices)
        index.reset();
    deltaIndexed.clear();
}

} // namespace kex
