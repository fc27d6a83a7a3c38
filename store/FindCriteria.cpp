/*
 * Sets every search criterion to its default and maps each range's on bit to its And bit, so that
 * a range's Any/And/Or state is read and written as one value across two flag bits.
 */
#include "store/FindCriteria.h"

CFindCriteria::CFindCriteria() {
    ResetToDefaults();
}

void CFindCriteria::ResetToDefaults() {
    FindFlags = FindFlag::Default;
    Text.clear();
    Folder = nullptr;
    StartOver = true;
    RatingMin = 0;
    RatingMax = 10;
    VisitsMin = 0;
    VisitsMax = 0;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    AddedFrom = COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay());
    AddedTo = now;
    VisitedFrom = AddedFrom;
    VisitedTo = now;
}

quint32 CFindCriteria::AndBitOf(quint32 onBit) {
    switch (onBit) {
    case FindFlag::FindRating:
        return FindFlag::RatingAnd;
    case FindFlag::FindVisits:
        return FindFlag::VisitsAnd;
    case FindFlag::FindAdded:
        return FindFlag::AddedAnd;
    case FindFlag::FindVisited:
        return FindFlag::VisitedAnd;
    default:
        return 0;
    }
}

FindRangeMode CFindCriteria::RangeMode(quint32 onBit) const {
    if (!Has(onBit))
        return FindRangeMode::Any;
    // On with its And bit reads as And, and on alone reads as Or. An onBit with no And partner
    // gets 0 from AndBitOf, and Has(0) is always true, so such a bit reads as And whenever it is
    // on.
    return Has(AndBitOf(onBit)) ? FindRangeMode::And : FindRangeMode::Or;
}

void CFindCriteria::SetRangeMode(quint32 onBit, FindRangeMode mode) {
    const quint32 andBit = AndBitOf(onBit);
    // A bit with no And partner, FindInName for example, leaves the flags untouched.
    if (!andBit)
        return;
    SetFlag(onBit, mode != FindRangeMode::Any);
    SetFlag(andBit, mode == FindRangeMode::And);
}
