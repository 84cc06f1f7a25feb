#include "model/atomset.h"

namespace kex {

VATOMSET::VATOMSET(const VATOMSET &o) {
    *this = o;
}

VATOMSET &VATOMSET::operator=(const VATOMSET &o) {
    if (this == &o) return *this;
    sets.clear();
    sets.reserve(o.sets.size());
    for (const auto &s : o.sets)
        sets.push_back(std::make_unique<ATOMSET>(*s));
    return *this;
}

void VATOMSET::grow(uint32_t predicate) {
    size_t want = std::max<size_t>(ATOM::Predicates().size(), predicate + 1);
    while (sets.size() < want)
        sets.push_back(std::make_unique<ATOMSET>());
}

ATOMSET &VATOMSET::setOf(uint32_t predicate) {
    if (predicate >= sets.size()) grow(predicate);
    return *sets[predicate];
}

std::pair<ATOMSET::const_iterator, bool> VATOMSET::add(const ATOM &a) {
    if (sets.size() < ATOM::Predicates().size() || a.getIndex() >= sets.size()) grow(a.getIndex());
    return sets[a.getIndex()]->add(a);
}

std::pair<ATOMSET::const_iterator, bool> VATOMSET::add(ATOM &&a) {
    uint32_t p = a.getIndex();
    if (sets.size() < ATOM::Predicates().size() || p >= sets.size()) grow(p);
    return sets[p]->add(std::move(a));
}

ATOMSET::FIND_RESULT VATOMSET::findPredicate(uint32_t predicate) const {
    if (predicate < sets.size()) return sets[predicate]->range();
    static const ATOMSET *none = new ATOMSET();
    return none->range();
}

void VATOMSET::clear() {
    for (auto &s : sets)
        s->clear();
}

size_t VATOMSET::size() const {
    size_t n = 0;
    for (const auto &s : sets)
        n += s->size();
    return n;
}

} // namespace kex
