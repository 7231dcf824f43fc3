/*
 * Loads bitmaps by resource id into a map that holds one reference to each, and gives those
 * references back on a rebuild or clear.
 */
#include "editor/BitmapSet.h"

#include "toolkit/Bitmap.h"

void BitmapSet::build(const int32_t* ids, int count, int32_t defaultId, bool alpha)
{
    clear();
    for (int i = 0; ids && i < count; ++i)
    {
        if (m_bitmaps.count(ids[i]))
            continue;
        auto* bitmap = new CBitmap(ids[i]);
        if (!bitmap->isLoaded())
        {
            bitmap->forget();
            continue;
        }
        bitmap->setNoAlpha(!alpha);
        m_bitmaps[ids[i]] = bitmap;
    }
    if (defaultId >= 0)
        m_nDefaultId = defaultId;
    else
    {
        // Searches the list rather than the map, so the default can be an id that did not load;
        // getDefault then returns null.
        int32_t lowest = -1;
        for (int i = 0; ids && i < count; ++i)
            if (lowest < 0 || ids[i] < lowest)
                lowest = ids[i];
        m_nDefaultId = lowest;
    }
}

CBitmap* BitmapSet::get(int32_t id) const
{
    auto found = m_bitmaps.find(id);
    return found == m_bitmaps.end() ? nullptr : found->second;
}

int32_t BitmapSet::lowestId() const
{
    return m_bitmaps.empty() ? -1 : m_bitmaps.begin()->first;
}

int32_t BitmapSet::highestId() const
{
    return m_bitmaps.empty() ? -1 : m_bitmaps.rbegin()->first;
}

void BitmapSet::clear()
{
    for (auto& entry : m_bitmaps)
        entry.second->forget();
    m_bitmaps.clear();
    // build relies on this reset and sets the default again after loading.
    m_nDefaultId = -1;
}
