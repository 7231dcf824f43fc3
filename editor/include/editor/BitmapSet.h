// The bitmaps a description names, by resource id. Owns them; window thread.
#pragma once

#include <cstdint>
#include <map>

class CBitmap;

class BitmapSet
{
  public:
    BitmapSet() = default;
    ~BitmapSet() { clear(); }
    BitmapSet(const BitmapSet&) = delete;
    BitmapSet& operator=(const BitmapSet&) = delete;

    // Loads the PNG resource of every listed id (a missing one gives nothing).
    // defaultId: the description's background, -1 for the lowest listed id.
    // alpha: bitmaps are drawn with their alpha channel, else opaque.
    // scaledOffset > 0: the drawing of each at a larger scale is resource id +
    // scaledOffset where the module has it; get answers that one then.
    void build(const int32_t* ids, int count, int32_t defaultId, bool alpha, int32_t scaledOffset = 0);
    // The bitmap of id (its scaled drawing where there is one), or null when id
    // was not listed or did not load.
    CBitmap* get(int32_t id) const;
    // The bitmap of id at 100 %.
    CBitmap* getUnscaled(int32_t id) const;
    CBitmap* getDefault() const { return get(m_nDefaultId); }
    int32_t getDefaultId() const { return m_nDefaultId; }
    // Lowest and highest listed id; -1 when empty.
    int32_t lowestId() const;
    int32_t highestId() const;
    bool empty() const { return m_bitmaps.empty(); }
    // The scaledOffset of the last build.
    int32_t getScaledOffset() const { return m_nScaledOffset; }
    // Releases every bitmap (views still holding one keep it alive).
    void clear();

  private:
    // Sparse by id: ids far apart cost nothing.
    std::map<int32_t, CBitmap*> m_bitmaps;
    std::map<int32_t, CBitmap*> m_scaled;
    int32_t m_nDefaultId = -1;
    int32_t m_nScaledOffset = 0;
};
