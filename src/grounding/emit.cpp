// Emission: a complete instance becomes nothing, a derived fact or a ground rule; and the
// simplification of the ground rules once the true atoms are final.
#include "grounding/grounding.h"
#include "model/program.h"

#include <algorithm>

namespace kex {

// Also leaves the head atoms' tuples in headTuples: the head is interned next unless it is
// true, and a true atom's tuple exists anyway, so interning here saves a second probe.
bool GROUNDING::trueHead(const DISJUNCTION &head) {
    headTuples.clear();
    for (const ATOM &h : head) {
        if (h.isAggregate()) {
            headTuples.push_back(ID_SET::NONE);
            continue;
        }
        bool fresh;
        uint32_t t = internInstance(h, &fresh);
        headTuples.push_back(t);
        if (fresh) continue; // a tuple made just now is in no atom set
        uint32_t p = h.getIndex();
        if (I.positive.containsTuple(p, t) || Delta->positive.containsTuple(p, t) ||
            NF->positive.containsTuple(p, t))
            return true;
    }
    return false;
}

void GROUNDING::fillGConjunction(GCONJUNCTION &ground, const CONJUNCTION &body,
                                 const INTERPRET *x) {
    // The positive literals of the walked body hold with the atoms their cells matched.
    bool walked = walkBody && &walkBody->writtenConjunction() == &body;
    for (unsigned w = 0; w < body.size(); ++w) {
        const LITERAL &l = body[w];
        const ATOM &a = l.atom;
        if (a.isAggregate()) {
            addGroundAggregate(ground, l);
            continue;
        }
        if (a.getType() != PREDICATE_NAMES::TYPE_IDB) continue;
        uint32_t p = a.getIndex();
        uint32_t t = walked && !l.negative ? walkCells[walkBody->getNewIdxFromOldIdx(w)].matched
                                           : instanceTuple(a);
        bool known = t != ID_SET::NONE;
        if (!l.negative) {
            if (known && (I.positive.containsTuple(p, t) || (x && x->positive.containsTuple(p, t))))
                continue;
        } else if (solved[p]) {
            if (allTrue[p]) continue;
            bool undefined = known && (I.undefined.containsTuple(p, t) ||
                                       (x && x->undefined.containsTuple(p, t)));
            if (!undefined) continue;
        }
        if (!known) t = internInstance(a);
        ground.addUnique(GLITERAL(GATOM(ATOM::fromTuple(p, t)), l.negative));
    }
}

void GROUNDING::AddToGroundIDB(const RULE &rule, bool &newAtoms, unsigned) {
    const DISJUNCTION &head = *rule.head;
    const size_t nullsBefore = FUNCTION_TERM::FunctionIndex2SkolemLevel().recorded();
    if (trueHead(head)) return;
    if (settings.existential && isomorphisms(head)) return;
    GCONJUNCTION body;
    if (rule.hasBody()) fillGConjunction(body, *rule.body, Delta);
    if (settings.existential && (!body.empty() || head.size() > 1) &&
        nullsBeyondLevel(head, nullsBefore))
        return;
    headScratch.clear();
    for (size_t i = 0; i < head.size(); ++i) {
        const ATOM &h = head[i];
        // Always a look-up, even over a tuple that was new in trueHead: the body (a literal
        // "not h" of the same instance) or an earlier head atom may have interned the atom
        // since. The look-up of an atom over a new tuple costs one comparison.
        GATOM g = h.isAggregate() ? GATOM(ATOM(h, substitution, level))
                                  : GATOM(ATOM::fromTuple(h.getIndex(), headTuples[i]));
        if (std::find(headScratch.begin(), headScratch.end(), g) == headScratch.end())
            headScratch.push_back(g);
    }
    if (body.empty() && headScratch.size() == 1) {
        const ATOM &a = headScratch[0].getAtom();
        uint32_t p = a.getIndex();
        ++atomsInLevel;
        if (NF->undefined.containsTuple(p, a.getTuple())) {
            NF->undefined.erase(a);
            NF->positive.add(a);
        } else {
            newAtoms = true;
            NF->positive.add(a);
            ++nfCount[p];
        }
        return;
    }
    if (body.empty())
        GroundIDB.emplace_back(GDISJUNCTION(headScratch));
    else
        GroundIDB.emplace_back(GDISJUNCTION(headScratch), std::move(body));
    ++atomsInLevel;
    for (const GATOM &g : headScratch) {
        const ATOM &h = g.getAtom();
        uint32_t p = h.getIndex(), t = h.getTuple();
        if (I.undefined.containsTuple(p, t) || Delta->undefined.containsTuple(p, t) ||
            NF->undefined.containsTuple(p, t))
            continue;
        newAtoms = true;
        NF->undefined.add(h);
        allTrue[p] = false;
        ++nfCount[p];
    }
}

// The true atoms are final here, so one flag per ground atom answers every test of the pass.
void GROUNDING::SimplifyGroundIDB() {
    const GATOM_TABLE &table = GATOM::table();
    std::vector<char> isTrue(table.size(), 0);
    for (uint32_t p : I.positive.touchedPredicates())
        I.positive.getSet(p)->forEachTuple([&](uint32_t t) {
            uint32_t g = table.find(ATOM::fromTuple(p, t));
            if (g != ID_TABLE::NONE) isTrue[g] = 1;
        });
    I.undefined.clear();
    auto trueAtom = [&](const GATOM &g) { return g.index < isTrue.size() && isTrue[g.index]; };
    size_t i = 0;
    while (i < GroundIDB.size()) {
        GRULE &r = GroundIDB[i];
        bool remove = std::any_of(r.head->begin(), r.head->end(), trueAtom);
        if (!remove && r.body)
            remove = std::any_of(r.body->neg_begin(), r.body->neg_end(),
                                 [&](const GLITERAL &l) { return trueAtom(l.atom); });
        if (remove) {
            if (i + 1 < GroundIDB.size()) GroundIDB[i] = std::move(GroundIDB.back());
            GroundIDB.pop_back();
            continue;
        }
        for (const GATOM &h : *r.head)
            I.undefined.add(h.getAtom());
        if (r.body) {
            for (size_t k = r.body->positiveSize(); k-- > 0;)
                if (trueAtom((*r.body)[k].atom)) r.body->erase(k);
            // A body left without literals is no body: the rule prints and reads as "a.".
            if (r.body->empty()) r.body.reset();
        }
        ++i;
    }
}

} // namespace kex
