// The core's vector path for one lane type, included by the file of each
// instruction set, which defines ZARVEX_PATH_TARGET as its target attribute
// (everything here is built for that instruction set). V supplies the lane types
// and the few operations that differ between instruction sets: loads, stores,
// gathers, the shift by one sample, conversions and the test of a whole mask;
// the arithmetic is the kernels of DelayLineMath.h.
//
// Why blocks can go by vector: the channels share only their parameters and the
// lines' positions, and the one recurrence (line input -> rings -> interpolated
// read -> next line input) runs through the rings, which are read at least
// several samples behind the write position. So, for a block of lanes whose
// reads all lie before the block's writes, every read can be done first and the
// line inputs follow from them; each lane then runs exactly the single-precision
// operations of the sample-by-sample step in the same order. A block whose reads
// cross a whole sample or the ring's seam reads its frames with gathers; any
// other block (short delays, wraps of the written stretch, glides of the blend
// line) goes sample by sample.

namespace
{

// Marks the blocks [from, to) of V::kWidth samples, whose positions are in the
// rows, by whether those allow the vector path: both rings' writes and the blend
// reads run on by one without a wrap, and the blend reads lie before its writes.
// onDemand: the blocks also say they have no stretch.
template <typename V>
ZARVEX_PATH_TARGET void markVectorBlocks(const delayline::CoreState& core, int from, int to, bool onDemand)
{
    constexpr int W = V::kWidth;
    const int L = core.modulated.getRingLength();
    const int M = core.blend.getRingLength();
    const delayline::RunPositions& pos = core.positions;
    const typename V::I step = V::steps();
    for (int b = from; b < to; ++b)
    {
        if (onDemand)
            pos.blockStretches[b] = -1;
        const int k = W * b;
        const int write = pos.writeFrames[k];
        const int blendRead = pos.blendReadFrames[k];
        const int blendWrite = pos.blendWriteFrames[k];
        bool ok = write + W - 1 < L && blendWrite + W - 1 < M && blendRead + W - 1 < M;
        if (ok)
            ok = V::all((V::loadInts(pos.writeFrames + k) == write + step) &
                        (V::loadInts(pos.blendReadFrames + k) == blendRead + step) &
                        (V::loadInts(pos.blendWriteFrames + k) == blendWrite + step));
        if (ok)
        {
            int lag = blendWrite - blendRead;
            if (lag < 0)
                lag += M;
            ok = lag == 0 || lag >= W;
        }
        pos.blockShared[b] = ok ? 1 : 0;
    }
}

// Fills core.positions for the next run samples, advancing both lines' shared
// positions as run ticks do. onDemand: the whole blocks of a stretch get a
// stretch record instead of their positions (worth it when few channels read them).
// Every block of the run is marked for the vector path: those inside a stretch
// here, the others by markVectorBlocks once their positions are filled.
template <typename V>
ZARVEX_PATH_TARGET void fillRunPositions(delayline::CoreState& core, int run, bool onDemand)
{
    const int M = core.blend.getRingLength();
    const int L = core.modulated.getRingLength();
    const float D = core.modulated.getDelay();
    const float fL = static_cast<float>(L);
    BlendPositions blend = core.blend.positions();
    ModulatedPositions mod = core.modulated.positions();
    int* blendReadFrames = core.positions.blendReadFrames;
    int* blendWriteFrames = core.positions.blendWriteFrames;
    int* writeFrames = core.positions.writeFrames;
    float* readPositions = core.positions.readPositions;
    int* blockShared = core.positions.blockShared;
    int* blockStretches = core.positions.blockStretches;
    delayline::Stretch* stretches = core.positions.stretches;
    int stretchCount = 0;
    constexpr int W = V::kWidth;
    // The blocks from `unmarked` on are not marked yet.
    int unmarked = 0;
    // Without glides (the usual case) the ticks' steps reduce to counting on.
    // Between two wraps, and while the read position (at least 1) crosses at most
    // two powers of two, every position is the start plus a whole number, rounded
    // once: those stretches are filled in one go. Inside a binade adding 1 is
    // exact and moves a rounded sum by exactly 1 (below 2^22 the even points of
    // the float grid lie whole numbers apart); the steps into the next binades
    // round the sum to twice the spacing, then to four times it, as one rounding
    // to four times it does (a first rounding to nearest even leaves a multiple of
    // four spacings wherever it breaks a tie, so the second meets no tie the first
    // made). A third power of two could round such a tie again.
    int k = 0;
    if (mod.glideCounter == 0 && blend.glideCounter == 0)
    {
        while (k < run)
        {
            int m = 0;
            if (blend.readIndex >= 0 && blend.readIndex < M && blend.writeIndex >= 0 &&
                blend.writeIndex < M && mod.writeIndex >= 0 && mod.writeIndex < L &&
                mod.readPosition >= 1.0f && mod.readPosition < fL)
            {
                m = run - k;
                m = m < M - blend.readIndex ? m : M - blend.readIndex;
                m = m < M - blend.writeIndex ? m : M - blend.writeIndex;
                m = m < L - mod.writeIndex ? m : L - mod.writeIndex;
                // The third power of two above the read position (a normal float
                // here): its exponent field plus three, the mantissa cleared; from
                // 2^20 on, the first.
                std::uint32_t bits;
                std::memcpy(&bits, &mod.readPosition, sizeof bits);
                bits = (bits & 0x7F800000u) + (mod.readPosition < 0x1p20f ? 0x01800000u : 0x00800000u);
                float above;
                std::memcpy(&above, &bits, sizeof above);
                const double binadeEnd = static_cast<double>(above);
                const double bound =
                    binadeEnd < static_cast<double>(fL) ? binadeEnd : static_cast<double>(fL);
                // readPosition + j stays below bound for j < steps.
                const int steps =
                    static_cast<int>(std::ceil(bound - static_cast<double>(mod.readPosition))) - 1;
                m = m < steps ? m : steps;
            }
            if (m >= 1)
            {
                // Inside the stretch every frame counts on by one without a wrap,
                // and the blend ring's lag stays as it is.
                int lag = blend.writeIndex - blend.readIndex;
                if (lag < 0)
                    lag += M;
                const int shared = lag == 0 || lag >= W ? 1 : 0;
                // The whole blocks inside: W b >= k, W b + W <= k + m and b < run / W.
                const int firstBlock = (k + W - 1) / W;
                int endBlock = (k + m) / W < run / W ? (k + m) / W : run / W;
                endBlock = endBlock > firstBlock ? endBlock : firstBlock;
                for (int b = firstBlock; b < endBlock; ++b)
                    blockShared[b] = shared;
                // Samples [k + skipFrom, k + skipTo) are the whole blocks left to
                // the stretch's record.
                int skipFrom = m;
                int skipTo = m;
                if (onDemand && endBlock > firstBlock)
                {
                    skipFrom = W * firstBlock - k;
                    skipTo = W * endBlock - k;
                    stretches[stretchCount] = delayline::Stretch{blend.readIndex, blend.writeIndex,
                                                                 mod.writeIndex, k, mod.readPosition};
                    for (int b = firstBlock; b < endBlock; ++b)
                        blockStretches[b] = stretchCount;
                    ++stretchCount;
                }
                // A vector of lanes at a time, then the rest, around the skipped blocks.
                const typename V::I step = V::steps();
                for (int piece = 0; piece < 2; ++piece)
                {
                    int j = piece == 0 ? 0 : skipTo;
                    const int end = piece == 0 ? skipFrom : m;
                    // j + e in lane e, counted on by vectors.
                    typename V::I lanes = j + step;
                    for (; j + W <= end; j += W)
                    {
                        V::storeInts(blendReadFrames + k + j, blend.readIndex + lanes);
                        V::storeInts(blendWriteFrames + k + j, blend.writeIndex + lanes);
                        V::storeInts(writeFrames + k + j, mod.writeIndex + lanes);
                        V::store(readPositions + k + j, mod.readPosition + V::toFloat(lanes + 1));
                        lanes += W;
                    }
                    for (; j < end; ++j)
                    {
                        blendReadFrames[k + j] = blend.readIndex + j;
                        blendWriteFrames[k + j] = blend.writeIndex + j;
                        writeFrames[k + j] = mod.writeIndex + j;
                        readPositions[k + j] = mod.readPosition + static_cast<float>(j + 1);
                    }
                }
                // Only the last step can reach a wrap.
                blend.readIndex += m;
                if (blend.readIndex >= M)
                    blend.readIndex -= M;
                blend.writeIndex += m;
                if (blend.writeIndex >= M)
                    blend.writeIndex = 0;
                mod.writeIndex += m;
                if (mod.writeIndex >= L)
                    mod.writeIndex = 0;
                mod.readPosition = mod.readPosition + static_cast<float>(m);
                k += m;
                // The blocks between the last stretch's and this one's are filled now.
                if (endBlock > firstBlock)
                {
                    markVectorBlocks<V>(core, unmarked, firstBlock, onDemand);
                    unmarked = endBlock;
                }
                continue;
            }
            blendReadFrames[k] = blend.readIndex;
            if (++blend.readIndex >= M)
                blend.readIndex -= M;
            blendWriteFrames[k] = blend.advanceWrite(M);
            mod.readPosition += 1.0f;
            readPositions[k] = mod.readPosition;
            writeFrames[k] = mod.writeIndex;
            mod.advance(D, L);
            ++k;
        }
    }
    for (; k < run; ++k)
    {
        blendReadFrames[k] = blend.advanceRead(M);
        blendWriteFrames[k] = blend.advanceWrite(M);
        mod.readPosition += 1.0f;
        readPositions[k] = mod.readPosition;
        writeFrames[k] = mod.writeIndex;
        mod.advance(D, L);
    }
    core.blend.positions() = blend;
    core.modulated.positions() = mod;
    markVectorBlocks<V>(core, unmarked, run / W, onDemand);
}

// How block b of a channel on the oscillator row `values` reads the modulated
// ring: frac and the first frames i of its lanes, and whether by consecutive
// pairs, by gathers or (returned as kReadSampleBySample) not by vector at all.
// It depends on the row and the shared positions only, not on the channel.
// OnDemand: blocks may have their positions in a stretch record (else all are in the rows).
// pos: the run's positions; L: the modulated ring's length. inside: every value of
// the row lies inside (-D, D), as the oscillator's bound says.
template <typename V, bool OnDemand>
ZARVEX_PATH_TARGET ZARVEX_KERNEL int judgeRead(const delayline::RunPositions& pos, int L,
                                               const delayline::Mix<typename V::F>& p, const float* values,
                                               bool inside, int b, typename V::F& frac, typename V::I& i)
{
    using F = typename V::F;
    constexpr int W = V::kWidth;
    if (pos.blockShared[b] == 0)
        return delayline::kReadSampleBySample;
    const int k = W * b;
    const F zero = F{};
    const typename V::I step = V::steps();
    const bool computed = OnDemand && pos.blockStretches[b] >= 0;
    const delayline::BlockStart start = computed ? pos.startOf(b, W) : delayline::BlockStart{};
    const int write = computed ? start.writeFrame : pos.writeFrames[k];
    const F readPosition = computed ? start.stretchReadPosition + V::toFloat((start.offset + 1) + step)
                                    : V::load(pos.readPositions + k);
    // Values inside (-D, D) (the usual case) are what limitOffset leaves them.
    F v = V::load(values + k);
    if (!inside && !V::all(delayline::magnitude(v) < p.delay))
        v = delayline::limitOffset(v, p.delay, p.highest, p.lowest);
    // readPoint: a position already inside [0, L) (the usual case) is what its
    // wrap gives; only the others take the wrap. Below L with no sign bit set is
    // inside; -0 and the rest take the full test.
    F xr = v + readPosition;
    bool inRing = V::noSignSet(xr) && V::all(xr < p.ringLength);
    if (!inRing)
        inRing = V::all((xr >= zero) & (xr < p.ringLength));
    if (!inRing)
    {
        xr = delayline::wrapPosition(xr, p.ringLength);
        inRing = V::all((xr >= zero) & (xr < p.ringLength));
    }
    i = V::truncate(xr);
    frac = xr - V::toFloat(i);
    // Inside [0, L) the sample step's further limits leave xr as it is; anything
    // else (NaN included) goes sample by sample. The frames read, i and i + 1
    // (wrapped), must lie outside this block's writes [write, write + W - 1],
    // which do not wrap.
    if (!inRing)
        return delayline::kReadSampleBySample;
    const int base = i[0];
    // The usual case: consecutive pairs base + e, base + e + 1 without a wrap.
    if (V::all(i == base + step) && base + W < L && (base + W < write || base > write + W - 1))
        return delayline::kReadPairs;
    // The read crosses a whole sample inside the block, or the ring's seam.
    typename V::I j = i + 1;
    j = j >= L ? j - L : j;
    const int last = write + W - 1;
    return V::all(((i < write) | (i > last)) & ((j < write) | (j > last))) ? delayline::kReadGather
                                                                           : delayline::kReadSampleBySample;
}

// judgeRead for every block of a run on the row `values`, into the positions'
// read rows, for the channels that share the row.
template <typename V, bool OnDemand>
ZARVEX_PATH_TARGET void judgeReads(const delayline::CoreState& core, const float* values, bool inside,
                                   int run)
{
    constexpr int W = V::kWidth;
    const delayline::RunPositions pos = core.positions;
    const int L = core.modulated.getRingLength();
    const delayline::Mix<typename V::F> p = core.mix<typename V::F>();
    for (int b = 0; b < run / W; ++b)
    {
        typename V::F frac;
        typename V::I i;
        const int kind = judgeRead<V, OnDemand>(pos, L, p, values, inside, b, frac, i);
        pos.readKinds[b] = kind;
        if (kind != delayline::kReadSampleBySample)
        {
            V::store(pos.readFracs + W * b, frac);
            V::storeInts(pos.readFrames + W * b, i);
        }
    }
}

// The fixed constants of p as values the compiler does not see through: it keeps
// them in registers or reads them from the stack with the operation that uses
// them, instead of broadcasting each one again in every block.
template <typename V> ZARVEX_PATH_TARGET ZARVEX_KERNEL void keepConstants(delayline::Mix<typename V::F>& p)
{
    V::keep(p.inputGain);
    V::keep(p.one);
    V::keep(p.minusOne);
    V::keep(p.clipDeadZone);
    V::keep(p.infinity);
}

// How block b of a channel reads the modulated ring (see judgeRead): as judged
// for its row by judgeReads (Staged) or judged here.
template <typename V, bool Staged, bool OnDemand>
ZARVEX_PATH_TARGET ZARVEX_KERNEL int readsOf(const delayline::RunPositions& pos, int L,
                                             const delayline::Mix<typename V::F>& p, const float* values,
                                             bool inside, int b, typename V::F& frac, typename V::I& i)
{
    if constexpr (Staged)
    {
        const int kind = pos.readKinds[b];
        if (kind != delayline::kReadSampleBySample)
        {
            frac = V::load(pos.readFracs + V::kWidth * b);
            i = V::loadInts(pos.readFrames + V::kWidth * b);
        }
        return kind;
    }
    else
    {
        return judgeRead<V, OnDemand>(pos, L, p, values, inside, b, frac, i);
    }
}

// Count channels over a run: by vector where the block and the channels' reads
// allow (with gathers where the reads are not consecutive frames), else sample by
// sample. Staged: the reads were judged by judgeReads for the channels' row (with
// Count 2 both channels are on that row). OnDemand and inside as for judgeRead.
template <typename V, bool Staged, bool OnDemand, int Count>
ZARVEX_PATH_TARGET void runChannels(const delayline::CoreState& core, const delayline::ChannelRun* r,
                                    delayline::ChannelState* st, const delayline::Mix<float>& scalarMix,
                                    bool inside, int run)
{
    using F = typename V::F;
    constexpr int W = V::kWidth;
    // The vector blocks read copies of the positions and rows: the vector stores may
    // alias anything in memory, so the compiler would load the shared ones again
    // after every store. The sample steps take the shared ones.
    const int L = core.modulated.getRingLength();
    const delayline::RunPositions pos = core.positions;
    delayline::ChannelRun rows[Count];
    for (int q = 0; q < Count; ++q)
        rows[q] = r[q];
    delayline::Mix<F> p = core.mix<F>();
    keepConstants<V>(p);
    const int blocks = run / W;
    int b = 0;
    while (b < blocks)
    {
        // The vector blocks that follow each other, with the carries as the last
        // lanes of vectors; st holds them whenever a block goes sample by sample.
        F carryBlend[Count];
        F carryDelayed[Count];
        F carryFeedback[Count];
        for (int q = 0; q < Count; ++q)
        {
            carryBlend[q] = delayline::splat<F>(st[q].blend);
            carryDelayed[q] = delayline::splat<F>(st[q].delayed);
            carryFeedback[q] = delayline::splat<F>(st[q].feedback);
        }
        const int first = b;
        F frac = F{};
        typename V::I i = typename V::I{};
        int kind = readsOf<V, Staged, OnDemand>(pos, L, p, rows[0].values, inside, b, frac, i);
        while (kind != delayline::kReadSampleBySample)
        {
            const int k = W * b;
            // A block of a stretch left to its record: its positions count on from it.
            const bool computed = OnDemand && pos.blockStretches[b] >= 0;
            const delayline::BlockStart start = computed ? pos.startOf(b, W) : delayline::BlockStart{};
            F a[Count];
            F bNext[Count];
            if (kind == delayline::kReadPairs)
            {
                const int base = i[0];
                for (int q = 0; q < Count; ++q)
                {
                    a[q] = V::load(rows[q].modRow + base);
                    bNext[q] = V::load(rows[q].modRow + base + 1);
                }
            }
            else
            {
                typename V::I j = i + 1;
                j = j >= L ? j - L : j;
                for (int q = 0; q < Count; ++q)
                {
                    a[q] = V::gather(rows[q].modRow, i);
                    bNext[q] = V::gather(rows[q].modRow, j);
                }
            }
            const F blockFrac = frac;
            // The next block's reads, judged ahead of this block's arithmetic (they
            // depend on the positions and the oscillator values only), so that its
            // loads need not wait for them.
            kind = delayline::kReadSampleBySample;
            if (b + 1 < blocks)
                kind = readsOf<V, Staged, OnDemand>(pos, L, p, rows[0].values, inside, b + 1, frac, i);
            const int blendRead = computed ? start.blendReadFrame : pos.blendReadFrames[k];
            const int blendWrite = computed ? start.blendWriteFrame : pos.blendWriteFrames[k];
            const int write = computed ? start.writeFrame : pos.writeFrames[k];
            for (int q = 0; q < Count; ++q)
            {
                // All reads first, then the line inputs they make, then the writes.
                const F x = delayline::finiteOrZero(V::load(rows[q].x + k), p.infinity);
                const F m = delayline::interpolate(a[q], bNext[q], blockFrac);
                const F blendOut = V::load(rows[q].blendRow + blendRead);
                const F t = p.delayedGain * m;
                const F feedbackState = t * p.feedback;
                const F blendState = blendOut * p.blendGain;
                const F delayedState = m * p.recirculation;
                const F u = delayline::lineInput(x, V::previous(blendState, carryBlend[q]),
                                                 V::previous(delayedState, carryDelayed[q]),
                                                 V::previous(feedbackState, carryFeedback[q]), p.inputGain);
                V::store(rows[q].blendRow + blendWrite, u);
                V::store(rows[q].modRow + write, u);
                carryBlend[q] = blendState;
                carryDelayed[q] = delayedState;
                carryFeedback[q] = feedbackState;
                V::store(rows[q].y + k, delayline::mixOutput(x, t, p));
            }
            ++b;
        }
        if (b > first)
            for (int q = 0; q < Count; ++q)
            {
                st[q].blend = carryBlend[q][W - 1];
                st[q].delayed = carryDelayed[q][W - 1];
                st[q].feedback = carryFeedback[q][W - 1];
            }
        if (b == blocks)
            break;
        // Block b goes sample by sample.
        const int k = W * b;
        const delayline::RunPositions& shared = core.positions;
        if (OnDemand && shared.blockStretches[b] >= 0)
        {
            const delayline::BlockStart start = shared.startOf(b, W);
            // The sample steps read the block's positions from the rows.
            for (int l = 0; l < W; ++l)
            {
                shared.blendReadFrames[k + l] = start.blendReadFrame + l;
                shared.blendWriteFrames[k + l] = start.blendWriteFrame + l;
                shared.writeFrames[k + l] = start.writeFrame + l;
                shared.readPositions[k + l] =
                    start.stretchReadPosition + static_cast<float>(start.offset + 1 + l);
            }
        }
        for (int q = 0; q < Count; ++q)
            for (int e = k; e < k + W; ++e)
                r[q].y[e] = delayline::sampleStep(st[q], scalarMix, r[q], shared, e, L);
        ++b;
    }
    for (int q = 0; q < Count; ++q)
        for (int e = W * blocks; e < run; ++e)
            r[q].y[e] = delayline::sampleStep(st[q], scalarMix, r[q], core.positions, e, L);
}

// Count channels with the reads judged for them or staged, their positions on
// demand or not.
template <typename V, bool OnDemand, int Count>
ZARVEX_PATH_TARGET void runChannelsStaged(const delayline::CoreState& core, const delayline::ChannelRun* r,
                                          delayline::ChannelState* st, const delayline::Mix<float>& scalarMix,
                                          bool inside, int run, bool staged)
{
    if (staged)
        runChannels<V, true, OnDemand, Count>(core, r, st, scalarMix, inside, run);
    else
        runChannels<V, false, OnDemand, Count>(core, r, st, scalarMix, inside, run);
}

// The whole call: runs that one oscillator chunk serves, each in three stages:
// the shared positions, which blocks they let go by vector, the channels.
// One or two channels compute the positions of a stretch's blocks instead of
// reading them from the rows (six read them cheaper); channels on one oscillator
// row go through the blocks in pairs and take its reads judged once.
template <typename V>
ZARVEX_PATH_TARGET void processVector(delayline::CoreState& core, float** in, float** out, int n)
{
    if (n > core.chunkLength)
        n = core.chunkLength;
    if (n <= 0)
        return;
    const delayline::Mix<float> scalarMix = core.mix<float>();
    int i0 = 0;
    while (i0 < n)
    {
        const int run = core.modulated.beginRun(n, n - i0);
        const bool onDemand = core.channels <= 2;
        fillRunPositions<V>(core, run, onDemand);
        // Channels on one oscillator row go through the blocks in pairs (wherever
        // they are in the layout): a row that more than two of them share has its
        // reads judged once for them all, a pair alone on its row judges them as it
        // goes. With more channels than `done` has bits, each goes on its own.
        const float* judged = nullptr;
        std::uint64_t done = 0;
        const bool pairs = core.channels <= 64;
        for (int c = 0; c < core.channels; ++c)
        {
            if (pairs && (done >> c & 1u) != 0)
                continue;
            const float* values = core.modulated.runValues(c);
            // Channels on one row share its values, and so their bound.
            const bool inside = core.modulated.runValueBound(c) < core.modulated.getDelay();
            int partner = -1;
            int sharing = 1;
            for (int later = c + 1; pairs && later < core.channels; ++later)
                if ((done >> later & 1u) == 0 && core.modulated.runValues(later) == values)
                {
                    partner = partner < 0 ? later : partner;
                    ++sharing;
                }
            bool staged = values == judged;
            if (!staged && sharing > 2)
            {
                if (onDemand)
                    judgeReads<V, true>(core, values, inside, run);
                else
                    judgeReads<V, false>(core, values, inside, run);
                judged = values;
                staged = true;
            }
            const int count = partner >= 0 ? 2 : 1;
            const int channel[2] = {c, partner};
            delayline::ChannelRun r[2];
            delayline::ChannelState st[2];
            for (int q = 0; q < count; ++q)
            {
                const int e = channel[q];
                r[q] = {core.modulated.row(e), core.blend.row(e), core.modulated.runValues(e), in[e] + i0,
                        out[e] + i0};
                st[q] = {core.blendState[e], core.delayedState[e], core.feedbackState[e]};
            }
            if (count == 2 && onDemand)
                runChannelsStaged<V, true, 2>(core, r, st, scalarMix, inside, run, staged);
            else if (count == 2)
                runChannelsStaged<V, false, 2>(core, r, st, scalarMix, inside, run, staged);
            else if (onDemand)
                runChannelsStaged<V, true, 1>(core, r, st, scalarMix, inside, run, staged);
            else
                runChannelsStaged<V, false, 1>(core, r, st, scalarMix, inside, run, staged);
            for (int q = 0; q < count; ++q)
            {
                const int e = channel[q];
                core.blendState[e] = st[q].blend;
                core.delayedState[e] = st[q].delayed;
                core.feedbackState[e] = st[q].feedback;
                if (pairs)
                    done |= std::uint64_t{1} << e;
            }
        }
        core.modulated.endRun(run);
        i0 += run;
    }
}

} // namespace
