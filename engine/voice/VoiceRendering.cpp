#include "engine/voice/VoiceRenderCore.h"

#include "engine/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

using namespace voicedsp;
using namespace voicerender;

namespace
{
// ORGAN drawbar rows: weights of the partials at 0.5, 1, 2, 3, 4, 6 and 8 times the frequency.
constexpr float drawbars[3][7] = {
    { 0.5f, 1.0f, 0.6f, 0.0f, 0.15f, 0.0f, 0.0f },
    { 0.4f, 1.0f, 0.8f, 0.45f, 0.4f, 0.15f, 0.1f },
    { 0.3f, 1.0f, 0.9f, 0.7f, 0.65f, 0.4f, 0.35f },
};

// VOX vowel rows (formant frequencies in Hz), formant damping and gains.
constexpr float vowels[4][3] = {
    { 325.0f, 700.0f, 2530.0f },
    { 450.0f, 800.0f, 2830.0f },
    { 800.0f, 1150.0f, 2900.0f },
    { 400.0f, 1700.0f, 2600.0f },
};
constexpr float formantDamping[3] = { 0.2f, 0.125f, 0.09090909f };
constexpr float formantGain[3] = { 1.0f, 0.62f, 0.32f };

// Ladder output gain by filter type: [type][0 LADDER, 1 ACID].
constexpr float ladderOutputGain[4][2] = { { 1.16f, 1.2f }, { 1.12f, 1.16f }, { 0.65f, 0.589f }, { 1.38f, 1.4f } };

struct SvfOutput
{
    float band;
    float low;
};

inline SvfOutput svfStep (SvfState& s, const SvfCoefficients& c, float x) noexcept
{
    const float e = x - s.s2;
    const float bandOut = c.a1 * s.s1 + c.a2 * e;
    const float lowOut = s.s2 + c.a2 * s.s1 + c.a3 * e;
    s.s1 = 2.0f * bandOut - s.s1;
    s.s2 = 2.0f * lowOut - s.s2;
    return { bandOut, lowOut };
}

float segmentCoefficient (float fs, float ms) noexcept
{
    return 1.0f - std::exp (-VoiceEngine::segmentRate / (std::max (ms, VoiceEngine::shortestSegmentMs) * 0.001f * fs));
}
} // namespace

CallCoefficients voicerender::makeCallCoefficients (const VoiceSettings& s, double sampleRate,
                                                    const VoiceEngine& engine) noexcept
{
    CallCoefficients c;
    const auto fs = (float) sampleRate;
    c.source = std::clamp ((int) s.source, (int) analog, (int) vox);
    c.character = std::clamp ((int) s.filterCharacter, (int) clean, (int) vintage);
    c.fs = fs;
    c.color = std::clamp (s.color, 0.0f, 1.0f);
    const float r = std::clamp (s.resonance, 0.0f, 1.0f);

    c.attackStep = 1.0f / std::max (s.attackMs * 0.001f * fs, 1.0f);
    c.decayCoefficient = segmentCoefficient (fs, s.decayMs);
    c.releaseCoefficient = segmentCoefficient (fs, s.releaseMs);
    c.snapCoefficient = segmentCoefficient (fs, s.snapMs);
    // A glide covers 95 % of its interval (three time constants) in glideMs; drift moves with a
    // time constant of a quarter of a second.
    c.glideRate = s.glideMs > 0.5f ? 3.0f / (s.glideMs * 0.001f * fs) : 0.0f;
    c.glideCoefficient = s.glideMs > 0.5f ? 1.0f - std::exp (-48.0f / (s.glideMs * 0.001f * fs)) : 1.0f;
    c.driftRate = 1.0f / (0.25f * fs);
    c.driftCoefficient = 1.0f - std::exp (-(float) controlBlockLength / (0.25f * fs));
    c.cutoffNote = 12.0f * std::log2 (std::max (s.cutoffHz, 20.0f) / 440.0f) + 69.0f;

    const float w = std::clamp (s.width, 0.0f, 1.0f);
    c.widthP = 1.0f - 0.75f * w;
    c.widthQ = 1.0f / (c.widthP + 1.0f);
    c.spread = std::pow (std::clamp (s.detune, 0.0f, 1.0f), 1.5f) * 30.0f;

    c.ladderAmount = 0.92f * std::pow (r, 1.15f);
    c.resonanceQ = 9.0f * s.resonance * s.resonance + 0.6f;
    c.cleanDamping = std::max (2.0f - 1.94f * std::pow (r, 0.85f), 0.06f);

    const bool isAcid = c.character == acid;
    c.ladderFeedback = std::sqrt (std::clamp (c.ladderAmount, 0.0f, 1.0f)) * (isAcid ? 4.8f : 4.15f);
    c.ladderGain = isAcid ? 1.0f : 1.0f + 0.6f * c.ladderFeedback;

    const float qc = std::clamp (c.resonanceQ, 0.1f, 10.0f);
    c.vintageK0 = 1.0f / (2.0f * qc);
    c.vintageK1 = 1.0f / (2.0f * qc * 1.3066f / 0.7071f);

    c.noiseAmount = s.noise * 0.35f;
    c.fatCoefficient = 1.0f - std::exp (-942.47784f / fs);

    c.keysIndexCoefficient = dsp::smoothingCoefficient (0.45f, fs);
    c.glassIndexCoefficient = dsp::smoothingCoefficient (1.2f, fs);
    c.tineDecay = std::exp (-1.0f / (0.035f * fs));
    c.clickDecay = std::exp (-1.0f / (0.18f * fs));
    c.keyNoiseDecay = std::exp (-1.0f / (0.003f * fs));

    c.partialLimit = highestFrequencyRatio * fs;
    c.cutoffCeiling = std::min (20000.0f, highestFrequencyRatio * fs);

    if (c.source == organ)
    {
        const float x = std::clamp (2.0f * c.color, 0.0f, 1.999f);
        const int row = (int) std::floor (x);
        const float f = x - (float) row;
        float sum = 0.0f;

        for (int k = 0; k < 7; ++k)
        {
            c.organWeights[k] = drawbars[row][k] + (drawbars[row + 1][k] - drawbars[row][k]) * f;
            sum += c.organWeights[k];
        }

        for (auto& weight : c.organWeights)
            weight *= 1.6f / sum;
    }

    if (c.source == vox)
    {
        for (int k = 0; k < 3; ++k)
        {
            c.formants[k].set (engine.voxG[(size_t) k], engine.voxDamping[(size_t) k]);
            c.formantScale[k] = 3.0f * engine.voxGain[(size_t) k] * engine.voxDamping[(size_t) k];
        }
    }

    return c;
}

VoiceFilter voicerender::resolveFilter (const VoiceSettings& s, int character, const CallCoefficients& c,
                                        bool isLowRoot) noexcept
{
    VoiceFilter f;
    f.type = std::clamp ((int) s.filterType, (int) lp24, (int) high);
    const bool ladderCharacter = character == ladder || character == acid;

    if (f.type == band)
        f.compensation = ladderCharacter ? 1.0f + 1.6f * s.resonance : std::sqrt (c.resonanceQ) * 1.4f;

    if (character == acid)
        f.compensation *= f.type == band ? 1.8f : (f.type == high ? 1.0f : 2.2f);

    // The low root stays a low-pass so that the chord keeps its bottom.
    if (isLowRoot && (f.type == band || f.type == high))
    {
        f.type = lp12;
        f.compensation = character == acid ? 2.2f : 1.0f;
    }

    f.outputTableGain = ladderOutputGain[f.type][character == acid ? 1 : 0];
    return f;
}

void voicerender::planVoice (VoiceEngine& engine, Voice& voice, int voiceIndex, int first, int count,
                             const VoiceSettings& s, const CallCoefficients& c, VoicePlan& plan) noexcept
{
    plan.voiceIndex = voiceIndex;
    plan.first = first;
    plan.end = count;
    plan.blockCount = 0;
    plan.filter = resolveFilter (s, c.character, c, voice.isLowRoot);

    int envStage = voice.envStage;
    int remainingLength = voice.remainingLength;
    float ampLevel = voice.ampLevel;
    float filterEnvLevel = voice.filterEnvLevel;
    float filterEnvRising = voice.filterEnvRising;

    for (int i = first; i < count;)
    {
        const int blockEnd = std::min (i + controlBlockLength, count);
        plan.blocks[plan.blockCount++] = updateBlock (engine, voice, s, c, plan.filter.type, filterEnvLevel, blockEnd - i);

        for (; i < blockEnd; ++i)
        {
            if (! stepEnvelopes (engine, voice, voiceIndex, i, s, c, envStage, remainingLength, ampLevel,
                                 filterEnvLevel, filterEnvRising))
            {
                plan.end = i;
                i = count;
                break;
            }

            plan.amp[i] = ampLevel;
        }
    }

    voice.envStage = envStage;
    voice.remainingLength = remainingLength;
    voice.ampLevel = ampLevel;
    voice.filterEnvLevel = filterEnvLevel;
    voice.filterEnvRising = filterEnvRising;
}

namespace
{
/** The plain per-voice loop: renders samples [first, count) of one voice, control and signal
    interleaved. It is the reference that the vector renderer matches bit for bit, and it renders
    calls longer than a vector plan holds. */
template <int source, int character>
void renderVoiceSamples (VoiceEngine& engine, Voice& voice, int voiceIndex, const Buses& out, int first,
                         int count, const VoiceSettings& s, const CallCoefficients& c, const float* sine) noexcept
{
    const VoiceFilter filter = resolveFilter (s, character, c, voice.isLowRoot);
    const int type = filter.type;
    const float o = filter.compensation;
    const float fs = c.fs;

    // The state lives in locals for the loop and is stored back on every way out.
    float phase1 = voice.phase1, phase2 = voice.phase2;
    float subPhase1 = voice.subPhase1, subPhase2 = voice.subPhase2;
    float modPhase1 = voice.modPhase1, modPhase2 = voice.modPhase2;
    float pwmPhase = voice.pwmPhase;
    int envStage = voice.envStage;
    int remainingLength = voice.remainingLength;
    float ampLevel = voice.ampLevel;
    float filterEnvLevel = voice.filterEnvLevel;
    float filterEnvRising = voice.filterEnvRising;
    float fmEnv = voice.fmEnv, tineEnv = voice.tineEnv, clickEnv = voice.clickEnv, keyNoiseEnv = voice.keyNoiseEnv;
    uint32_t noiseSeed = voice.noiseSeed;
    auto ladderStages = voice.ladder.stages;
    auto ladderHighpass = voice.ladder.highpass;
    auto vintageStates = voice.vintage;
    std::array<SvfState, 2> cleanPre = voice.cleanPre;
    std::array<SvfState, 2> cleanMain = voice.cleanMain;
    std::array<float, 2> fatLowpass = voice.fatLowpass;
    std::array<SvfState, 3> formants = voice.formants;

    const float amplitude = voice.amplitude;
    const float panLeft = voice.panLeft, panRight = voice.panRight;
    const float echoSend = voice.echoSend, spaceSend = voice.spaceSend;
    const float velocity = voice.velocity;
    const float pwmStep = voice.pwmRate / fs;
    const float keysIndex = keysIndexScale (c.color, velocity);
    const float glassIndex = glassIndexScale (c.color, velocity);
    const float cleanKc = c.cleanDamping;
    const float c60 = voice.ladder.hpCoefficient;
    const float fb = c.ladderFeedback, ladderGain = c.ladderGain;

    auto storeState = [&]
    {
        voice.phase1 = phase1;
        voice.phase2 = phase2;
        voice.subPhase1 = subPhase1;
        voice.subPhase2 = subPhase2;
        voice.modPhase1 = modPhase1;
        voice.modPhase2 = modPhase2;
        voice.pwmPhase = pwmPhase;
        voice.envStage = envStage;
        voice.remainingLength = remainingLength;
        voice.ampLevel = ampLevel;
        voice.filterEnvLevel = filterEnvLevel;
        voice.filterEnvRising = filterEnvRising;
        voice.fmEnv = fmEnv;
        voice.tineEnv = tineEnv;
        voice.clickEnv = clickEnv;
        voice.keyNoiseEnv = keyNoiseEnv;
        voice.noiseSeed = noiseSeed;
        voice.ladder.stages = ladderStages;
        voice.ladder.highpass = ladderHighpass;
        std::copy (&vintageStates.states[0][0][0], &vintageStates.states[0][0][0] + 8, &voice.vintage.states[0][0][0]);
        voice.cleanPre = cleanPre;
        voice.cleanMain = cleanMain;
        voice.fatLowpass = fatLowpass;
        voice.formants = formants;
    };

    int i = first;

    while (i < count)
    {
        const int blockEnd = std::min (i + controlBlockLength, count);

        // Pitch, drift and cutoff, once per control block.
        const BlockCoefficients b = updateBlock (engine, voice, s, c, type, filterEnvLevel, blockEnd - i);
        const float inc1 = b.inc1, inc2 = b.inc2;
        const float g0 = b.g0, g1 = b.g1, g2 = b.g2, g3 = b.g3, gTotal = b.gTotal;
        vintageStates.g = voice.vintage.g;
        vintageStates.k[0] = voice.vintage.k[0];
        vintageStates.k[1] = voice.vintage.k[1];

        for (; i < blockEnd; ++i)
        {
            // 1.-3. Gate length, amplitude and filter envelopes.
            if (! stepEnvelopes (engine, voice, voiceIndex, i, s, c, envStage, remainingLength, ampLevel,
                                 filterEnvLevel, filterEnvRising))
            {
                storeState();
                return;
            }

            // 4. Source.
            float o1 = 0.0f, o2 = 0.0f;

            if constexpr (source == analog)
            {
                auto analogValue = [&] (float phase, float inc)
                {
                    const float saw = polyBlepSaw (phase, inc);
                    float shifted = phase + 0.5f;

                    if (shifted >= 1.0f)
                        shifted -= 1.0f;

                    const float square = saw - polyBlepSaw (shifted, inc);
                    return (1.0f - c.color) * saw + c.color * square;
                };

                o1 = analogValue (phase1, inc1);
                o2 = analogValue (phase2, inc2);
            }
            else if constexpr (source == pulse)
            {
                const float lfo = pwmDepth * sineLookup (sine, pwmPhase);
                const float width1 = std::clamp (pulseCentreWidth - pulseColorWidth * c.color + lfo, pulseMinWidth,
                                                 pulseMaxWidth);
                const float width2 = std::clamp (pulseCentreWidth - pulseColorWidth * c.color - lfo, pulseMinWidth,
                                                 pulseMaxWidth);
                o1 = polyBlepPulse (phase1, width1, inc1);
                o2 = polyBlepPulse (phase2, width2, inc2);
                pwmPhase += pwmStep;
                wrapPhase (pwmPhase);
            }
            else if constexpr (source == organ)
            {
                o1 = c.organWeights[0] * sineLookup (sine, subPhase1);
                o2 = c.organWeights[0] * sineLookup (sine, subPhase2);

                for (int k = 1; k < b.organPartials; ++k)
                {
                    o1 += c.organWeights[k] * sineLookup (sine, organRatios[k] * phase1);
                    o2 += c.organWeights[k] * sineLookup (sine, organRatios[k] * phase2);
                }

                const float click =
                    b.clickAllowed ? clickLevel * clickEnv * sineLookup (sine, clickRatio * phase1) : 0.0f;
                const float keyNoise = nextNoise (noiseSeed) * keyNoiseEnv * keyNoiseLevel;
                o1 = o1 + click + keyNoise;
                o2 = o2 + click + keyNoise;
                clickEnv *= c.clickDecay;
                keyNoiseEnv *= c.keyNoiseDecay;
                subPhase1 += inc1 / 2.0f;
                subPhase2 += inc2 / 2.0f;
                wrapPhase (subPhase1);
                wrapPhase (subPhase2);
            }
            else if constexpr (source == keys)
            {
                const float index = keysIndex * fmEnv * indexToCycles;
                o1 = sineLookup (sine, phase1 + index * sineLookup (sine, phase1));
                o2 = sineLookup (sine, phase2 + index * sineLookup (sine, phase2));

                if (b.tineAllowed)
                {
                    const float tine = sineLookup (sine, tineRatio * phase1) * velocity * tineLevel * tineEnv;
                    o1 += tine;
                    o2 += tine;
                }

                fmEnv += (keysIndexFloor - fmEnv) * c.keysIndexCoefficient;
                tineEnv *= c.tineDecay;
            }
            else if constexpr (source == glass)
            {
                const float index = glassIndex * fmEnv * indexToCycles;
                float m1 = 0.0f, m2 = 0.0f;

                if (b.glassModulatorAllowed)
                {
                    m1 = index * sineLookup (sine, modPhase1);
                    m2 = index * sineLookup (sine, modPhase2);
                }

                o1 = sineLookup (sine, phase1 + m1);
                o2 = sineLookup (sine, phase2 + m2);
                modPhase1 += glassModulatorRatio * inc1;
                modPhase2 += glassModulatorRatio * inc2;
                wrapPhase (modPhase1);
                wrapPhase (modPhase2);
                fmEnv += (glassIndexFloor - fmEnv) * c.glassIndexCoefficient;
            }
            else
            {
                o1 = polyBlepSaw (phase1, inc1);
                o2 = polyBlepSaw (phase2, inc2);
            }

            // 5. Phases.
            phase1 += inc1;
            phase2 += inc2;
            wrapPhase (phase1);
            wrapPhase (phase2);

            // 6. Stereo.
            float left, right;

            if constexpr (source == vox)
            {
                const float x = (o1 + o2) / 2.0f;
                float formantSum = 0.0f;

                for (int k = 0; k < 3; ++k)
                    formantSum += c.formantScale[k] * svfStep (formants[(size_t) k], c.formants[k], x).band;

                left = right = formantSum + voxDryLevel * x;
            }
            else
            {
                left = (o1 + c.widthP * o2) * c.widthQ;
                right = (o2 + c.widthP * o1) * c.widthQ;
            }

            // 7. Noise.
            if (c.noiseAmount > 0.0f)
            {
                left += nextNoise (noiseSeed) * c.noiseAmount;
                right += nextNoise (noiseSeed) * c.noiseAmount;
            }

            float y[2] = { left, right };

            // 8. FAT drive.
            if (s.fat)
            {
                for (auto& v : y)
                    v = saturate (std::clamp (fatDrive * v, -saturatorLimit, saturatorLimit)) * fatMakeupGain;
            }

            // 9. Filter.
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = y[ch];

                if constexpr (character == ladder || character == acid)
                {
                    auto& st = ladderStages[(size_t) ch];
                    float S = (((1.0f - g0) * st[0] * g1 + (1.0f - g1) * st[1]) * g2 + (1.0f - g2) * st[2]) * g3
                              + (1.0f - g3) * st[3];
                    float G = gTotal;
                    float& h = ladderHighpass[(size_t) ch];

                    if constexpr (character == acid)
                    {
                        S = (S - h) * (1.0f - c60);
                        G = gTotal * (1.0f - c60);
                    }

                    float u = (x - fb * S) / (fb * G + 1.0f) * ladderDrive;
                    u = saturate (std::clamp (u, -saturatorLimit, saturatorLimit)) / ladderDrive;

                    float v = (u - st[0]) * g0;
                    const float y1 = st[0] + v;
                    st[0] = y1 + v;
                    v = (y1 - st[1]) * g1;
                    const float y2 = st[1] + v;
                    st[1] = y2 + v;
                    v = (y2 - st[2]) * g2;
                    const float y3 = st[2] + v;
                    st[2] = y3 + v;
                    v = (y3 - st[3]) * g3;
                    const float y4 = st[3] + v;
                    st[3] = y4 + v;

                    if constexpr (character == acid)
                    {
                        v = (y4 - h) * c60;
                        h += 2.0f * v;
                    }

                    float result;

                    if (type == lp24)
                        result = y4 * ladderGain;
                    else if (type == lp12)
                        result = y2 * ladderGain;
                    else if (type == band)
                        result = 2.0f * (y1 - y2) * ladderGain;
                    else
                        result = u - 2.0f * y1 + y2;

                    y[ch] = result * filter.outputTableGain * o;
                }
                else if constexpr (character == vintage)
                {
                    if (type == lp24)
                        y[ch] = vintageStates.step (vintageStates.step (x, ch, 0, lp24), ch, 1, lp24) * o;
                    else
                        y[ch] = vintageStates.step (x, ch, 0, type) * o;
                }
                else
                {
                    auto& main = cleanMain[(size_t) ch];

                    if (type == lp24)
                    {
                        const float pre = svfStep (cleanPre[(size_t) ch], b.cleanPre, x).low;
                        y[ch] = svfStep (main, b.cleanMain, pre).low;
                    }
                    else
                    {
                        const SvfOutput stage = svfStep (main, b.cleanMain, x);

                        if (type == lp12)
                            y[ch] = stage.low;
                        else if (type == band)
                            y[ch] = cleanKc * stage.band * o;
                        else
                            y[ch] = x - cleanKc * stage.band - stage.low;
                    }
                }
            }

            // 10. FAT boost.
            if (s.fat)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    fatLowpass[(size_t) ch] += (y[ch] - fatLowpass[(size_t) ch]) * c.fatCoefficient;
                    y[ch] += fatBoost * fatLowpass[(size_t) ch];
                }
            }

            // 11. Output.
            const float a = ampLevel * amplitude;
            const float outL = y[0] * a * panLeft;
            const float outR = y[1] * a * panRight;
            out.dryL[i] += outL;
            out.dryR[i] += outR;
            out.echoL[i] += outL * echoSend;
            out.echoR[i] += outR * echoSend;
            out.spaceL[i] += outL * spaceSend;
            out.spaceR[i] += outR * spaceSend;
        }
    }

    storeState();
}

using RenderFunction = void (*) (VoiceEngine&, Voice&, int, const Buses&, int, int, const VoiceSettings&,
                                 const CallCoefficients&, const float*);

template <int source>
constexpr std::array<RenderFunction, 4> renderersForSource()
{
    return { &renderVoiceSamples<source, clean>, &renderVoiceSamples<source, ladder>,
             &renderVoiceSamples<source, acid>, &renderVoiceSamples<source, vintage> };
}

constexpr std::array<std::array<RenderFunction, 4>, 6> renderers {
    renderersForSource<analog>(), renderersForSource<pulse>(), renderersForSource<organ>(),
    renderersForSource<keys>(), renderersForSource<glass>(), renderersForSource<vox>(),
};
} // namespace

const float* voicedsp::sineTable() noexcept
{
    static const std::array<float, sineTableSize + 1> table = []
    {
        std::array<float, sineTableSize + 1> t {};

        for (size_t i = 0; i < t.size(); ++i)
            t[i] = (float) std::sin (2.0 * 3.14159265358979323846 * (double) i / (double) sineTableSize);

        return t;
    }();

    return table.data();
}

const float* voicedsp::sineSlopeTable() noexcept
{
    static const std::array<float, 2 * sineTableSize> pairs = []
    {
        const float* table = sineTable();
        std::array<float, 2 * sineTableSize> p {};

        for (size_t i = 0; i < (size_t) sineTableSize; ++i)
        {
            p[2 * i] = table[i];
            p[2 * i + 1] = table[i + 1] - table[i];
        }

        return p;
    }();

    return pairs.data();
}

void VoiceEngine::renderPiece (const Buses& slice, int numSamples, const VoiceSettings& settings) noexcept
{
    if (numSamples <= 0)
        return;

    const int startSample = renderedUpTo;

    const auto fs = (float) sampleRate;
    const int source = std::clamp ((int) settings.source, (int) analog, (int) vox);

    if (source == vox)
    {
        const float x = std::clamp (3.0f * std::clamp (settings.color, 0.0f, 1.0f), 0.0f, 2.999f);
        const int row = (int) std::floor (x);
        const float f = x - (float) row;

        for (int k = 0; k < 3; ++k)
        {
            const float formant = std::min (vowels[row][k] + (vowels[row + 1][k] - vowels[row][k]) * f,
                                            highestFrequencyRatio * fs);
            voxG[(size_t) k] = std::tan (pi * formant / fs);
            voxDamping[(size_t) k] = formantDamping[k];
            voxGain[(size_t) k] = formantGain[k];
        }
    }

    pieceStart = sliceStart + startSample;

    VoiceSettings effective = settings;
    effective.source = source;
    const CallCoefficients coefficients = makeCallCoefficients (effective, sampleRate, *this);
    const int character = std::clamp ((int) settings.filterCharacter, (int) clean, (int) vintage);
    const RenderFunction render = renderers[(size_t) source][(size_t) character];
    const Buses buses = slice.from (startSample);

    // Four voices at a time through the vector renderer when the piece fits its plans; each
    // voice's control part (draws, releases, MIDI) still runs in index order, so the result is the same.
    const bool grouped = vectorised && hasVectorRenderer && numSamples <= VoicePlan::maxSamples;
    VoicePlan plans[maxGroupSize];
    const VoicePlan* group[maxGroupSize] {};
    int groupSize = 0;

    for (int v = 0; v < voiceCount; ++v)
    {
        auto& voice = voices[(size_t) v];

        if (! voice.active)
            continue;

        // Start delay: the note-on waits until the delay has run out.
        int d = 0;

        if (voice.startDelay > 0)
        {
            d = std::min (voice.startDelay, numSamples);
            voice.startDelay -= d;

            if (voice.remainingLength > 0)
                voice.remainingLength = std::max (1, voice.remainingLength - d);
        }

        if (voice.startDelay <= 0 && voice.pendingNote >= 0)
        {
            if (midiOut != nullptr && midiOut->addNoteOn (pieceStart + d, voice.pendingNote,
                                                          velocityToMidi (voice.pendingVelocity)))
                voice.midiNote = voice.pendingNote;

            voice.pendingNote = -1;
        }

        if (d >= numSamples)
            continue;

        if (! grouped)
        {
            render (*this, voice, v, buses, d, numSamples, effective, coefficients, sine);
            continue;
        }

        auto& plan = plans[groupSize];
        planVoice (*this, voice, v, d, numSamples, effective, coefficients, plan);

        if (plan.end > plan.first)
            group[groupSize++] = &plan;

        if (groupSize == maxGroupSize)
        {
            renderVoiceGroup (*this, group, groupSize, buses, effective, coefficients, sinePairs);
            groupSize = 0;
        }
    }

    if (groupSize > 0)
        renderVoiceGroup (*this, group, groupSize, buses, effective, coefficients, sinePairs);

    renderedUpTo = startSample + numSamples;
}
