#pragma once

#include <QtGlobal>

// Where a text sort of a results folder (CTextSortRanks) last placed one bookmark: the text it
// ranked, by its characters' address and length, and the place it found, valid for one
// generation of that sort's ranks. Kept in the bookmark so that sorting known bookmarks again
// reads nothing else.
struct CTextRankSlot {
    const void* Text = nullptr;
    quint32 Size = 0;
    quint32 Entry = 0;
    quint32 Rank = 0;
    quint32 Generation = 0; // 0: never ranked
};
