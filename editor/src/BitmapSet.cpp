/*
 * Keeps the editor's bitmaps by resource id, with an optional second drawing per id for the
 * current scale. build() replaces the whole set, get() prefers the scaled drawing and falls back
 * to the 100 % one, and clear() gives back the reference held on each bitmap.
 */
#include "editor/BitmapSet.h"

#include "toolkit/Bitmap.h"

namespace
{

CBitmap* loadBitmap(int32_t id, bool alpha)
{
    auto* bitmap = new CBitmap(id);
    if (!bitmap->isLoaded())
    {
        bitmap->forget();
        return nullptr;
    }
    bitmap->setNoAlpha(!alpha);
    return bitmap;
}

} // namespace

void BitmapSet::build(const int32_t* ids, int count, int32_t defaultId, bool alpha, int32_t scaledOffset)
{
    clear();
    m_nScaledOffset = scaledOffset;
    for (int i = 0; ids && i < count; ++i)
    {
        // A repeated id would overwrite its entry and lose the reference to the bitmap already
        // there.
        if (m_bitmaps.count(ids[i]))
            continue;
        CBitmap* bitmap = loadBitmap(ids[i], alpha);
        if (!bitmap)
            continue;
        m_bitmaps[ids[i]] = bitmap;
        // With offset 200, id 10 also looks for 210. That drawing is filed under 10, so callers
        // keep using the description's ids.
        if (scaledOffset > 0)
            if (CBitmap* scaled = loadBitmap(ids[i] + scaledOffset, alpha))
                m_scaled[ids[i]] = scaled;
    }
    if (defaultId >= 0)
        m_nDefaultId = defaultId;
    else
    {
        // Without a default the smallest id listed is taken, loaded or not: 7, 3, 9 give 3, an
        // empty list gives -1.
        int32_t lowest = -1;
        for (int i = 0; ids && i < count; ++i)
            if (lowest < 0 || ids[i] < lowest)
                lowest = ids[i];
        m_nDefaultId = lowest;
    }
}

CBitmap* BitmapSet::get(int32_t id) const
{
    auto scaled = m_scaled.find(id);
    return scaled != m_scaled.end() ? scaled->second : getUnscaled(id);
}

CBitmap* BitmapSet::getUnscaled(int32_t id) const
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
    for (auto& entry : m_scaled)
        entry.second->forget();
    m_bitmaps.clear();
    m_scaled.clear();
    m_nDefaultId = -1;
}
