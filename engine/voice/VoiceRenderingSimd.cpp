#include "engine/voice/VoiceRenderCore.h"

/* The four-voice vector renderer. Each lane of an SSE2 register is one voice, and every lane
   computes exactly the operations of the plain per-voice loop (VoiceRendering.cpp) in the same
   order: the same IEEE single-precision operations give the same results, branches become
   selects, and the voices' outputs are added into the buses one voice after the other. What
   depends on no signal (draws, releases, MIDI, envelopes, per-block pitch and cutoff) was already
   worked out voice by voice by planVoice. */

#if defined(__SSE2__)

#include <emmintrin.h>

#include <climits>

using namespace voicerender;

// The helpers are small and called per sample: a call would cost more than their work.
#define PLINKWELL_ALWAYS_INLINE inline __attribute__ ((always_inline))

namespace
{
/** Four lanes of an SSE2 register, one voice a lane. (Two registers of eight voices spilled on
    x86-64's sixteen registers and ran no faster.) */
struct F4
{
    __m128 v;

    F4() noexcept : v (_mm_setzero_ps()) {}
    F4 (__m128 x) noexcept : v (x) {}
    F4 (float x) noexcept : v (_mm_set1_ps (x)) {}

    friend F4 operator+ (F4 a, F4 b) noexcept { return _mm_add_ps (a.v, b.v); }
    friend F4 operator- (F4 a, F4 b) noexcept { return _mm_sub_ps (a.v, b.v); }
    friend F4 operator* (F4 a, F4 b) noexcept { return _mm_mul_ps (a.v, b.v); }
    friend F4 operator/ (F4 a, F4 b) noexcept { return _mm_div_ps (a.v, b.v); }
    friend F4& operator+= (F4& a, F4 b) noexcept { return a = a + b; }
    friend F4& operator*= (F4& a, F4 b) noexcept { return a = a * b; }
    friend F4 operator< (F4 a, F4 b) noexcept { return _mm_cmplt_ps (a.v, b.v); }
    friend F4 operator> (F4 a, F4 b) noexcept { return _mm_cmpgt_ps (a.v, b.v); }
    friend F4 operator>= (F4 a, F4 b) noexcept { return _mm_cmpge_ps (a.v, b.v); }
};

/** mask ? a : b, lane by lane. */
PLINKWELL_ALWAYS_INLINE F4 select (F4 mask, F4 a, F4 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v));
}

/** std::clamp (v, lo, hi) for lo <= hi, NaN included: hi < v ? hi : v, then lo where that is below lo. */
PLINKWELL_ALWAYS_INLINE F4 clampTo (F4 x, float lo, float hi) noexcept
{
    return _mm_max_ps (_mm_set1_ps (lo), _mm_min_ps (_mm_set1_ps (hi), x.v));
}

/** (float) (int32_t) x: truncation toward zero. */
PLINKWELL_ALWAYS_INLINE F4 truncated (F4 x) noexcept
{
    return _mm_cvtepi32_ps (_mm_cvttps_epi32 (x.v));
}

PLINKWELL_ALWAYS_INLINE F4 loadLanes (const float* x) noexcept { return _mm_load_ps (x); }

PLINKWELL_ALWAYS_INLINE F4 loadMaskLanes (const uint32_t* x) noexcept
{
    return _mm_castsi128_ps (_mm_load_si128 (reinterpret_cast<const __m128i*> (x)));
}

/** The sine table read at each lane's index, interpolated by how far b lies past it: each entry's
    value and slope sit side by side in pairs, so one load brings both. */
PLINKWELL_ALWAYS_INLINE F4 interpolateSinePairs4 (const float* pairs, __m128i index, F4 b) noexcept
{
    alignas (16) int32_t i[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (i), index);
    auto pair = [pairs] (int32_t k) { return reinterpret_cast<const __m64*> (pairs + 2 * k); };
    const __m128 p01 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), pair (i[0])), pair (i[1]));
    const __m128 p23 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), pair (i[2])), pair (i[3]));
    const F4 a = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (2, 0, 2, 0));
    const F4 slope = _mm_shuffle_ps (p01, p23, _MM_SHUFFLE (3, 1, 3, 1));
    return a + slope * (b - F4 (_mm_cvtepi32_ps (index)));
}

/** sin (2 pi x) from the (entry, slope) pairs: the interpolation of voicedsp::sineLookup. */
PLINKWELL_ALWAYS_INLINE F4 sineLookup4 (const float* pairs, F4 x) noexcept
{
    const F4 t = truncated (x);
    const F4 floorX = select (t > x, t - 1.0f, t);
    const F4 f = x - floorX;
    const F4 b = f * (float) voicedsp::sineTableSize;
    const __m128i index = _mm_cvttps_epi32 (_mm_min_ps (b.v, _mm_set1_ps ((float) (voicedsp::sineTableSize - 1))));
    return interpolateSinePairs4 (pairs, index, b);
}

/** sineLookup4 for x >= 0, as every phase is: there the floor is the truncation, and x minus
    it is exact and below 1, so the index stays below 4096. The same result with less work; the
    mask only keeps a NaN phase (which no valid setting gives) inside the table. */
PLINKWELL_ALWAYS_INLINE F4 sineLookupOfPhase4 (const float* pairs, F4 x) noexcept
{
    const F4 b = (x - truncated (x)) * (float) voicedsp::sineTableSize;
    const __m128i index = _mm_and_si128 (_mm_cvttps_epi32 (b.v), _mm_set1_epi32 (voicedsp::sineTableSize - 1));
    return interpolateSinePairs4 (pairs, index, b);
}

PLINKWELL_ALWAYS_INLINE F4 polyBlep4 (F4 t, F4 dt) noexcept
{
    const F4 u1 = t / dt;
    const F4 rising = 2.0f * u1 - u1 * u1 - 1.0f;
    const F4 u2 = (t - 1.0f) / dt;
    const F4 falling = u2 * u2 + 2.0f * u2 + 1.0f;
    return select (t < dt, rising, select (t > F4 (1.0f) - dt, falling, F4 (0.0f)));
}

PLINKWELL_ALWAYS_INLINE F4 polyBlepSaw4 (F4 t, F4 dt) noexcept { return 2.0f * t - 1.0f - polyBlep4 (t, dt); }

PLINKWELL_ALWAYS_INLINE F4 polyBlepPulse4 (F4 t, F4 width, F4 dt) noexcept
{
    F4 t2 = t + 1.0f - width;
    t2 = select (t2 >= 1.0f, t2 - 1.0f, t2);
    return polyBlepSaw4 (t, dt) - polyBlepSaw4 (t2, dt) - (2.0f * width - 1.0f);
}

PLINKWELL_ALWAYS_INLINE F4 nextNoise4 (__m128i& s) noexcept
{
    s = _mm_xor_si128 (s, _mm_slli_epi32 (s, 13));
    s = _mm_xor_si128 (s, _mm_srli_epi32 (s, 17));
    s = _mm_xor_si128 (s, _mm_slli_epi32 (s, 5));

    // The unsigned value in two exact halves; their sum is rounded once, as (float) of a uint32 is.
    const F4 high = _mm_cvtepi32_ps (_mm_srli_epi32 (s, 16));
    const F4 low = _mm_cvtepi32_ps (_mm_and_si128 (s, _mm_set1_epi32 (0xffff)));
    return (high * 65536.0f + low) * voicedsp::noiseScale - 1.0f;
}

PLINKWELL_ALWAYS_INLINE void wrapPhase4 (F4& p) noexcept { p = select (p >= 1.0f, p - truncated (p), p); }

PLINKWELL_ALWAYS_INLINE F4 saturate4 (F4 x) noexcept
{
    const F4 x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

struct SvfState4
{
    F4 s1, s2;
};

struct SvfCoefficients4
{
    F4 a1, a2, a3;
};

struct SvfOutput4
{
    F4 band, low;
};

PLINKWELL_ALWAYS_INLINE SvfOutput4 svfStep4 (SvfState4& s, const SvfCoefficients4& c, F4 x) noexcept
{
    const F4 e = x - s.s2;
    const F4 bandOut = c.a1 * s.s1 + c.a2 * e;
    const F4 lowOut = s.s2 + c.a2 * s.s1 + c.a3 * e;
    s.s1 = 2.0f * bandOut - s.s1;
    s.s2 = 2.0f * lowOut - s.s2;
    return { bandOut, lowOut };
}

/** Everything of the four voices that a sample changes. */
struct GroupState
{
    F4 phase1, phase2, subPhase1, subPhase2, modPhase1, modPhase2, pwmPhase;
    F4 fmEnv, tineEnv, clickEnv, keyNoiseEnv;
    __m128i noiseSeed = _mm_setzero_si128();
    F4 ladder[2][4], highpass[2];
    F4 vintage[2][2][2]; // [channel][stage][integrator]
    SvfState4 cleanPre[2], cleanMain[2];
    F4 fatLowpass[2];
    SvfState4 formants[3];
};

/** Calls visit (pack, field of a voice) for every float pack of the state and its voice field. */
template <typename Visit>
void forEachStateField (GroupState& st, Visit visit) noexcept
{
    visit (st.phase1, [] (Voice& x) -> float& { return x.phase1; });
    visit (st.phase2, [] (Voice& x) -> float& { return x.phase2; });
    visit (st.subPhase1, [] (Voice& x) -> float& { return x.subPhase1; });
    visit (st.subPhase2, [] (Voice& x) -> float& { return x.subPhase2; });
    visit (st.modPhase1, [] (Voice& x) -> float& { return x.modPhase1; });
    visit (st.modPhase2, [] (Voice& x) -> float& { return x.modPhase2; });
    visit (st.pwmPhase, [] (Voice& x) -> float& { return x.pwmPhase; });
    visit (st.fmEnv, [] (Voice& x) -> float& { return x.fmEnv; });
    visit (st.tineEnv, [] (Voice& x) -> float& { return x.tineEnv; });
    visit (st.clickEnv, [] (Voice& x) -> float& { return x.clickEnv; });
    visit (st.keyNoiseEnv, [] (Voice& x) -> float& { return x.keyNoiseEnv; });

    for (size_t ch = 0; ch < 2; ++ch)
    {
        for (size_t j = 0; j < 4; ++j)
            visit (st.ladder[ch][j], [ch, j] (Voice& x) -> float& { return x.ladder.stages[ch][j]; });

        visit (st.highpass[ch], [ch] (Voice& x) -> float& { return x.ladder.highpass[ch]; });

        for (size_t stage = 0; stage < 2; ++stage)
            for (size_t j = 0; j < 2; ++j)
                visit (st.vintage[ch][stage][j],
                       [ch, stage, j] (Voice& x) -> float& { return x.vintage.states[ch][stage][j]; });

        visit (st.cleanPre[ch].s1, [ch] (Voice& x) -> float& { return x.cleanPre[ch].s1; });
        visit (st.cleanPre[ch].s2, [ch] (Voice& x) -> float& { return x.cleanPre[ch].s2; });
        visit (st.cleanMain[ch].s1, [ch] (Voice& x) -> float& { return x.cleanMain[ch].s1; });
        visit (st.cleanMain[ch].s2, [ch] (Voice& x) -> float& { return x.cleanMain[ch].s2; });
        visit (st.fatLowpass[ch], [ch] (Voice& x) -> float& { return x.fatLowpass[ch]; });
    }

    for (size_t k = 0; k < 3; ++k)
    {
        visit (st.formants[k].s1, [k] (Voice& x) -> float& { return x.formants[k].s1; });
        visit (st.formants[k].s2, [k] (Voice& x) -> float& { return x.formants[k].s2; });
    }
}

/** Keeps `previous` in the lanes outside the mask (voices that do not render this sample). */
void keepOutsideMask (GroupState& next, GroupState& previous, F4 mask) noexcept
{
    // Both states have the same layout: walk them side by side.
    F4* previousFields[64];
    int count = 0;
    forEachStateField (previous, [&] (F4& p, auto) { previousFields[count++] = &p; });
    count = 0;
    forEachStateField (next, [&] (F4& n, auto) { n = select (mask, n, *previousFields[count++]); });

    const __m128i m = _mm_castps_si128 (mask.v);
    next.noiseSeed = _mm_or_si128 (_mm_and_si128 (m, next.noiseSeed), _mm_andnot_si128 (m, previous.noiseSeed));
}

/** Per-voice constants of the call, one lane each. */
struct LaneConstants
{
    F4 amplitude, panLeft, panRight, echoSend, spaceSend, velocity, pwmStep;
    F4 keysIndexScale, glassIndexScale, c60, compensation, outputTableGain;
    F4 isLp24, isBand, isHigh; // LP 12 is what none of them selects
};

/** The current block's coefficients, one lane each. */
struct LaneBlock
{
    F4 inc1, inc2, g0, g1, g2, g3, gTotal, g;
    SvfCoefficients4 cleanPre, cleanMain;
    F4 tineAllowed, glassModulatorAllowed, clickAllowed;
    F4 partialAllowed[7];
    bool allPartialsAllowed = false;
};

/** The block coefficients of every lane, as the lanes' current blocks give them. */
struct BlockTable
{
    alignas (16) float inc1[4], inc2[4], g0[4], g1[4], g2[4], g3[4], gTotal[4], g[4];
    alignas (16) float preA1[4], preA2[4], preA3[4], mainA1[4], mainA2[4], mainA3[4];
    alignas (16) uint32_t tine[4], glassModulator[4], click[4], partial[7][4];

    void setLane (int lane, const BlockCoefficients& b) noexcept
    {
        inc1[lane] = b.inc1;
        inc2[lane] = b.inc2;
        g0[lane] = b.g0;
        g1[lane] = b.g1;
        g2[lane] = b.g2;
        g3[lane] = b.g3;
        gTotal[lane] = b.gTotal;
        g[lane] = b.g;
        preA1[lane] = b.cleanPre.a1;
        preA2[lane] = b.cleanPre.a2;
        preA3[lane] = b.cleanPre.a3;
        mainA1[lane] = b.cleanMain.a1;
        mainA2[lane] = b.cleanMain.a2;
        mainA3[lane] = b.cleanMain.a3;
        tine[lane] = b.tineAllowed ? ~0u : 0u;
        glassModulator[lane] = b.glassModulatorAllowed ? ~0u : 0u;
        click[lane] = b.clickAllowed ? ~0u : 0u;

        for (int k = 0; k < 7; ++k)
            partial[k][lane] = k < b.organPartials ? ~0u : 0u;
    }

    LaneBlock lanes() const noexcept
    {
        LaneBlock b;
        b.inc1 = loadLanes (inc1);
        b.inc2 = loadLanes (inc2);
        b.g0 = loadLanes (g0);
        b.g1 = loadLanes (g1);
        b.g2 = loadLanes (g2);
        b.g3 = loadLanes (g3);
        b.gTotal = loadLanes (gTotal);
        b.g = loadLanes (g);
        b.cleanPre = { loadLanes (preA1), loadLanes (preA2), loadLanes (preA3) };
        b.cleanMain = { loadLanes (mainA1), loadLanes (mainA2), loadLanes (mainA3) };
        b.tineAllowed = loadMaskLanes (tine);
        b.glassModulatorAllowed = loadMaskLanes (glassModulator);
        b.clickAllowed = loadMaskLanes (click);

        for (int k = 0; k < 7; ++k)
            b.partialAllowed[k] = loadMaskLanes (partial[k]);

        b.allPartialsAllowed = _mm_movemask_ps (b.partialAllowed[6].v) == 0xf; // the highest is the last allowed
        return b;
    }
};

struct SampleOutput
{
    F4 bus[Buses::count]; // dry L, dry R, echo L, echo R, space L, space R
};

/** One sample of four voices: the signal half of the per-sample steps 4 to 11. */
template <int source, int character>
PLINKWELL_ALWAYS_INLINE SampleOutput renderSample (GroupState& st, const LaneConstants& lc, const LaneBlock& b,
                                                   F4 ampLevel, int type, const VoiceSettings& s,
                                                   const CallCoefficients& c, const float* sine) noexcept
{

    // 4. Source.
    F4 o1, o2;

    if constexpr (source == analog)
    {
        auto analogValue = [&] (const F4& phase, const F4& inc)
        {
            const F4 saw = polyBlepSaw4 (phase, inc);
            F4 shifted = phase + 0.5f;
            shifted = select (shifted >= 1.0f, shifted - 1.0f, shifted);
            const F4 square = saw - polyBlepSaw4 (shifted, inc);
            return (1.0f - c.color) * saw + c.color * square;
        };

        o1 = analogValue (st.phase1, b.inc1);
        o2 = analogValue (st.phase2, b.inc2);
    }
    else if constexpr (source == pulse)
    {
        const F4 lfo = pwmDepth * sineLookupOfPhase4 (sine, st.pwmPhase);
        const float centre = pulseCentreWidth - pulseColorWidth * c.color;
        const F4 width1 = clampTo (centre + lfo, pulseMinWidth, pulseMaxWidth);
        const F4 width2 = clampTo (centre - lfo, pulseMinWidth, pulseMaxWidth);
        o1 = polyBlepPulse4 (st.phase1, width1, b.inc1);
        o2 = polyBlepPulse4 (st.phase2, width2, b.inc2);
        st.pwmPhase += lc.pwmStep;
        wrapPhase4 (st.pwmPhase);
    }
    else if constexpr (source == organ)
    {
        o1 = c.organWeights[0] * sineLookupOfPhase4 (sine, st.subPhase1);
        o2 = c.organWeights[0] * sineLookupOfPhase4 (sine, st.subPhase2);

        for (int k = 1; k < 7; ++k)
        {
            const F4 partial1 = o1 + c.organWeights[k] * sineLookupOfPhase4 (sine, organRatios[k] * st.phase1);
            const F4 partial2 = o2 + c.organWeights[k] * sineLookupOfPhase4 (sine, organRatios[k] * st.phase2);
            o1 = b.allPartialsAllowed ? partial1 : select (b.partialAllowed[k], partial1, o1);
            o2 = b.allPartialsAllowed ? partial2 : select (b.partialAllowed[k], partial2, o2);
        }

        const F4 click = select (b.clickAllowed,
                                 clickLevel * st.clickEnv * sineLookupOfPhase4 (sine, clickRatio * st.phase1), F4 (0.0f));
        const F4 keyNoise = nextNoise4 (st.noiseSeed) * st.keyNoiseEnv * keyNoiseLevel;
        o1 = o1 + click + keyNoise;
        o2 = o2 + click + keyNoise;
        st.clickEnv *= c.clickDecay;
        st.keyNoiseEnv *= c.keyNoiseDecay;
        st.subPhase1 += b.inc1 / 2.0f;
        st.subPhase2 += b.inc2 / 2.0f;
        wrapPhase4 (st.subPhase1);
        wrapPhase4 (st.subPhase2);
    }
    else if constexpr (source == keys)
    {
        const F4 index = lc.keysIndexScale * st.fmEnv * indexToCycles;
        o1 = sineLookup4 (sine, st.phase1 + index * sineLookupOfPhase4 (sine, st.phase1));
        o2 = sineLookup4 (sine, st.phase2 + index * sineLookupOfPhase4 (sine, st.phase2));
        const F4 tine = sineLookupOfPhase4 (sine, tineRatio * st.phase1) * lc.velocity * tineLevel * st.tineEnv;
        o1 = select (b.tineAllowed, o1 + tine, o1);
        o2 = select (b.tineAllowed, o2 + tine, o2);
        st.fmEnv += (keysIndexFloor - st.fmEnv) * c.keysIndexCoefficient;
        st.tineEnv *= c.tineDecay;
    }
    else if constexpr (source == glass)
    {
        const F4 index = lc.glassIndexScale * st.fmEnv * indexToCycles;
        const F4 m1 = select (b.glassModulatorAllowed, index * sineLookupOfPhase4 (sine, st.modPhase1), F4 (0.0f));
        const F4 m2 = select (b.glassModulatorAllowed, index * sineLookupOfPhase4 (sine, st.modPhase2), F4 (0.0f));
        o1 = sineLookup4 (sine, st.phase1 + m1);
        o2 = sineLookup4 (sine, st.phase2 + m2);
        st.modPhase1 += glassModulatorRatio * b.inc1;
        st.modPhase2 += glassModulatorRatio * b.inc2;
        wrapPhase4 (st.modPhase1);
        wrapPhase4 (st.modPhase2);
        st.fmEnv += (glassIndexFloor - st.fmEnv) * c.glassIndexCoefficient;
    }
    else
    {
        o1 = polyBlepSaw4 (st.phase1, b.inc1);
        o2 = polyBlepSaw4 (st.phase2, b.inc2);
    }

    // 5. Phases.
    st.phase1 += b.inc1;
    st.phase2 += b.inc2;
    wrapPhase4 (st.phase1);
    wrapPhase4 (st.phase2);

    // 6. Stereo.
    F4 y[2];

    if constexpr (source == vox)
    {
        const F4 x = (o1 + o2) / 2.0f;
        F4 formantSum = 0.0f;

        for (int k = 0; k < 3; ++k)
        {
            const SvfCoefficients4 fc { c.formants[k].a1, c.formants[k].a2, c.formants[k].a3 };
            formantSum += c.formantScale[k] * svfStep4 (st.formants[k], fc, x).band;
        }

        y[0] = y[1] = formantSum + voxDryLevel * x;
    }
    else
    {
        y[0] = (o1 + c.widthP * o2) * c.widthQ;
        y[1] = (o2 + c.widthP * o1) * c.widthQ;
    }

    // 7. Noise.
    if (c.noiseAmount > 0.0f)
    {
        y[0] += nextNoise4 (st.noiseSeed) * c.noiseAmount;
        y[1] += nextNoise4 (st.noiseSeed) * c.noiseAmount;
    }

    // 8. FAT drive.
    if (s.fat)
    {
        for (auto& v : y)
            v = saturate4 (clampTo (fatDrive * v, -voicedsp::saturatorLimit, voicedsp::saturatorLimit)) * fatMakeupGain;
    }

    // 9. Filter.
    for (int ch = 0; ch < 2; ++ch)
    {
        const F4 x = y[ch];

        if constexpr (character == ladder || character == acid)
        {
            F4* sj = st.ladder[ch];
            const F4 fb = c.ladderFeedback;
            F4 S = (((1.0f - b.g0) * sj[0] * b.g1 + (1.0f - b.g1) * sj[1]) * b.g2 + (1.0f - b.g2) * sj[2]) * b.g3
                  + (1.0f - b.g3) * sj[3];
            F4 G = b.gTotal;
            F4& h = st.highpass[ch];

            if constexpr (character == acid)
            {
                S = (S - h) * (1.0f - lc.c60);
                G = b.gTotal * (1.0f - lc.c60);
            }

            F4 u = (x - fb * S) / (fb * G + 1.0f) * ladderDrive;
            u = saturate4 (clampTo (u, -voicedsp::saturatorLimit, voicedsp::saturatorLimit)) / ladderDrive;

            F4 v = (u - sj[0]) * b.g0;
            const F4 y1 = sj[0] + v;
            sj[0] = y1 + v;
            v = (y1 - sj[1]) * b.g1;
            const F4 y2 = sj[1] + v;
            sj[1] = y2 + v;
            v = (y2 - sj[2]) * b.g2;
            const F4 y3 = sj[2] + v;
            sj[2] = y3 + v;
            v = (y3 - sj[3]) * b.g3;
            const F4 y4 = sj[3] + v;
            sj[3] = y4 + v;

            if constexpr (character == acid)
            {
                v = (y4 - h) * lc.c60;
                h += 2.0f * v;
            }

            const F4 gain = c.ladderGain;
            F4 result = select (lc.isLp24, y4 * gain, y2 * gain);
            result = select (lc.isBand, 2.0f * (y1 - y2) * gain, result);
            result = select (lc.isHigh, u - 2.0f * y1 + y2, result);
            y[ch] = result * lc.outputTableGain * lc.compensation;
        }
        else if constexpr (character == vintage)
        {
            auto step = [&] (const F4& in, int stage, float k, bool lowPassOnly)
            {
                F4& s1 = st.vintage[ch][stage][0];
                F4& s2 = st.vintage[ch][stage][1];
                const F4 g = b.g;
                const F4 hp = (in - (2.0f * k + g) * s1 - s2) / (1.0f + 2.0f * k * g + g * g);
                const F4 bb = clampTo ((hp * g + s1) * SaturatingSvf::drive, -voicedsp::saturatorLimit,
                                       voicedsp::saturatorLimit);
                const F4 bandOut = saturate4 (bb) / SaturatingSvf::drive;
                s1 = 2.0f * bandOut - s1;
                const F4 vv = bandOut * g;
                const F4 low = vv + s2;
                s2 = low + vv;

                if (lowPassOnly)
                    return low;

                const F4 out = select (lc.isHigh, hp, low);
                return select (lc.isBand, 2.0f * k * bandOut * SaturatingSvf::bandGain, out);
            };

            if (type == lp24)
                y[ch] = step (step (x, 0, vintageLp24FirstDamping, true), 1, c.vintageK1, true) * lc.compensation;
            else
                y[ch] = step (x, 0, c.vintageK0, false) * lc.compensation;
        }
        else
        {
            const F4 kc = c.cleanDamping;

            if (type == lp24)
            {
                const F4 pre = svfStep4 (st.cleanPre[ch], b.cleanPre, x).low;
                y[ch] = svfStep4 (st.cleanMain[ch], b.cleanMain, pre).low;
            }
            else
            {
                const SvfOutput4 stage = svfStep4 (st.cleanMain[ch], b.cleanMain, x);
                const F4 out = select (lc.isBand, kc * stage.band * lc.compensation, stage.low);
                y[ch] = select (lc.isHigh, x - kc * stage.band - stage.low, out);
            }
        }
    }

    // 10. FAT boost.
    if (s.fat)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            st.fatLowpass[ch] += (y[ch] - st.fatLowpass[ch]) * c.fatCoefficient;
            y[ch] += fatBoost * st.fatLowpass[ch];
        }
    }

    // 11. Output.
    const F4 a = ampLevel * lc.amplitude;
    SampleOutput out;
    out.bus[0] = y[0] * a * lc.panLeft;
    out.bus[1] = y[1] * a * lc.panRight;
    out.bus[2] = out.bus[0] * lc.echoSend;
    out.bus[3] = out.bus[1] * lc.echoSend;
    out.bus[4] = out.bus[0] * lc.spaceSend;
    out.bus[5] = out.bus[1] * lc.spaceSend;
    return out;
}

/** One field of every lane's voice as a pack. */
template <typename Field>
F4 gatherLanes (Voice* const* v, Field field) noexcept
{
    return _mm_setr_ps (field (*v[0]), field (*v[1]), field (*v[2]), field (*v[3]));
}

/** One field of a pack back into the first `count` lanes' voices. */
template <typename Field>
void scatterLanes (Voice* const* v, int count, F4 value, Field field) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, value.v);

    for (int l = 0; l < count; ++l)
        field (*v[l]) = lanes[l];
}

GroupState loadState (Voice* const* v) noexcept
{
    GroupState st;
    forEachStateField (st, [v] (F4& pack, auto field) { pack = gatherLanes (v, field); });
    st.noiseSeed = _mm_setr_epi32 ((int) v[0]->noiseSeed, (int) v[1]->noiseSeed, (int) v[2]->noiseSeed,
                                   (int) v[3]->noiseSeed);
    return st;
}

void storeState (Voice* const* v, int n, GroupState& st) noexcept
{
    forEachStateField (st, [v, n] (F4& pack, auto field) { scatterLanes (v, n, pack, field); });

    alignas (16) uint32_t seeds[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (seeds), st.noiseSeed);

    for (int l = 0; l < n; ++l)
        v[l]->noiseSeed = seeds[l];
}

LaneConstants laneConstants (Voice* const* v, const VoicePlan* const* plans, const CallCoefficients& c) noexcept
{
    LaneConstants lc;
    lc.amplitude = gatherLanes (v, [] (Voice& x) -> float& { return x.amplitude; });
    lc.panLeft = gatherLanes (v, [] (Voice& x) -> float& { return x.panLeft; });
    lc.panRight = gatherLanes (v, [] (Voice& x) -> float& { return x.panRight; });
    lc.echoSend = gatherLanes (v, [] (Voice& x) -> float& { return x.echoSend; });
    lc.spaceSend = gatherLanes (v, [] (Voice& x) -> float& { return x.spaceSend; });
    lc.velocity = gatherLanes (v, [] (Voice& x) -> float& { return x.velocity; });
    lc.c60 = gatherLanes (v, [] (Voice& x) -> float& { return x.ladder.hpCoefficient; });

    alignas (16) float pwmStep[4], keysScale[4], glassScale[4], o[4], tableGain[4];
    alignas (16) uint32_t types[4][4];

    for (int l = 0; l < 4; ++l)
    {
        const Voice& x = *v[l];
        pwmStep[l] = x.pwmRate / c.fs;
        keysScale[l] = keysIndexScale (c.color, x.velocity);
        glassScale[l] = glassIndexScale (c.color, x.velocity);
        o[l] = plans[l]->filter.compensation;
        tableGain[l] = plans[l]->filter.outputTableGain;

        for (int t = 0; t < 4; ++t)
            types[t][l] = plans[l]->filter.type == t ? ~0u : 0u;
    }

    lc.pwmStep = loadLanes (pwmStep);
    lc.keysIndexScale = loadLanes (keysScale);
    lc.glassIndexScale = loadLanes (glassScale);
    lc.compensation = loadLanes (o);
    lc.outputTableGain = loadLanes (tableGain);
    lc.isLp24 = loadMaskLanes (types[lp24]);
    lc.isBand = loadMaskLanes (types[band]);
    lc.isHigh = loadMaskLanes (types[high]);
    return lc;
}

/** Renders up to four planned voices, then adds them into the buses in voice order. */
template <int source, int character>
void renderGroup (VoiceEngine& engine, const VoicePlan* const* realPlans, int n, const Buses& out,
                  const VoiceSettings& s, const CallCoefficients& c, const float* sine) noexcept
{
    // sine: the (entry, slope) pairs of the sine table.
    // Unused lanes repeat the first voice: they compute real values and are never stored or added.
    const VoicePlan* plans[4];
    Voice* voices[4];

    for (int l = 0; l < 4; ++l)
    {
        plans[l] = realPlans[l < n ? l : 0];
        voices[l] = &engine.voices[(size_t) plans[l]->voiceIndex];
    }

    int first[4], end[4];
    int groupStart = INT_MAX, groupEnd = 0;

    for (int l = 0; l < 4; ++l)
    {
        first[l] = l < n ? plans[l]->first : 0;
        end[l] = l < n ? plans[l]->end : VoicePlan::maxSamples;

        if (l < n)
        {
            groupStart = std::min (groupStart, first[l]);
            groupEnd = std::max (groupEnd, end[l]);
        }
    }

    // Every lane renders [fullStart, fullEnd); outside it some lanes wait or have ended.
    int fullStart = 0, fullEnd = VoicePlan::maxSamples;

    for (int l = 0; l < 4; ++l)
    {
        fullStart = std::max (fullStart, first[l]);
        fullEnd = std::min (fullEnd, end[l]);
    }

    // The type is the call's for every voice but a low root, which may be LP 12; LP 24 is never
    // changed, so LP 24 holds for all lanes or for none.
    const int type = plans[0]->filter.type == lp24 ? lp24 : lp12;
    const LaneConstants lc = laneConstants (voices, plans, c);
    GroupState st = loadState (voices);

    BlockTable table;
    int nextBlock[4], nextBlockStart[4];
    int nextChange = INT_MAX;

    for (int l = 0; l < 4; ++l)
    {
        table.setLane (l, plans[l]->blocks[0]);
        nextBlock[l] = 1;
        nextBlockStart[l] = plans[l]->first + controlBlockLength;

        if (nextBlock[l] < plans[l]->blockCount)
            nextChange = std::min (nextChange, nextBlockStart[l]);
    }

    LaneBlock blocks = table.lanes();

    // The amplitude envelope of each lane, sample by sample (0 outside its range).
    alignas (16) float amp[VoicePlan::maxSamples][4];

    for (int i = groupStart; i < groupEnd; ++i)
        for (int l = 0; l < 4; ++l)
            amp[i][l] = l < n && i >= first[l] && i < end[l] ? plans[l]->amp[i] : 0.0f;

    alignas (16) float rendered[VoicePlan::maxSamples][Buses::count][4];

    for (int i = groupStart; i < groupEnd; ++i)
    {
        if (i == nextChange)
        {
            nextChange = INT_MAX;

            for (int l = 0; l < 4; ++l)
            {
                if (i == nextBlockStart[l] && nextBlock[l] < plans[l]->blockCount)
                {
                    table.setLane (l, plans[l]->blocks[nextBlock[l]++]);
                    nextBlockStart[l] += controlBlockLength;
                }

                if (nextBlock[l] < plans[l]->blockCount)
                    nextChange = std::min (nextChange, nextBlockStart[l]);
            }

            blocks = table.lanes();
        }

        const F4 ampLevel = loadLanes (amp[i]);
        SampleOutput o;

        if (i >= fullStart && i < fullEnd)
        {
            o = renderSample<source, character> (st, lc, blocks, ampLevel, type, s, c, sine);
        }
        else
        {
            alignas (16) uint32_t inRange[4];

            for (int l = 0; l < 4; ++l)
                inRange[l] = i >= first[l] && i < end[l] ? ~0u : 0u;

            GroupState next = st;
            o = renderSample<source, character> (next, lc, blocks, ampLevel, type, s, c, sine);
            keepOutsideMask (next, st, loadMaskLanes (inRange));
            st = next;
        }

        for (int bus = 0; bus < Buses::count; ++bus)
            _mm_store_ps (rendered[i][bus], o.bus[bus].v);
    }

    storeState (voices, n, st);

    // Into the buses voice after voice, as the plain loop adds them: for every sample the lanes
    // are added in voice order, and a lane adds nothing outside its range.
    float* const buses[Buses::count] = { out.dryL, out.dryR, out.echoL, out.echoR, out.spaceL, out.spaceR };

    for (int l = 0; l < n; ++l)
        for (int bus = 0; bus < Buses::count; ++bus)
            for (int i = first[l]; i < end[l]; ++i)
                buses[bus][i] += rendered[i][bus][l];
}

using GroupRenderer = void (*) (VoiceEngine&, const VoicePlan* const*, int, const Buses&, const VoiceSettings&,
                                const CallCoefficients&, const float*);

template <int source>
constexpr std::array<GroupRenderer, 4> groupRenderersForSource()
{
    return { &renderGroup<source, clean>, &renderGroup<source, ladder>, &renderGroup<source, acid>,
             &renderGroup<source, vintage> };
}

constexpr std::array<std::array<GroupRenderer, 4>, 6> groupRenderers {
    groupRenderersForSource<analog>(), groupRenderersForSource<pulse>(), groupRenderersForSource<organ>(),
    groupRenderersForSource<keys>(),   groupRenderersForSource<glass>(), groupRenderersForSource<vox>(),
};
} // namespace

void voicerender::renderVoiceGroup (VoiceEngine& engine, const VoicePlan* const* plans, int planCount,
                                    const Buses& out, const VoiceSettings& s, const CallCoefficients& c,
                                    const float* sinePairs) noexcept
{
    groupRenderers[(size_t) c.source][(size_t) c.character](engine, plans, planCount, out, s, c, sinePairs);
}

#else

void voicerender::renderVoiceGroup (VoiceEngine&, const VoicePlan* const*, int, const Buses&, const VoiceSettings&,
                                    const CallCoefficients&, const float*) noexcept
{
}

#endif
