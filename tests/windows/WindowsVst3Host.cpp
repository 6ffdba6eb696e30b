// A small Windows VST3 host: loads the built Plinkwell.vst3 DLL as a Windows host does and
// checks what such a host relies on: the entry points, the factory and class descriptions,
// audio from a played chord, the state round trip and the editor in a window of our own.
// It links nothing of the instrument and no JUCE; only the SDK's interface headers.
//
//   plinkwell_windows_vst3_host.exe <path to Contents\x86_64-win\Plinkwell.vst3>
//
// Prints one PASS or FAIL line per check and exits non-zero when any check failed.

#include <windows.h>

#define INIT_CLASS_IID
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
// Running totals behind the verdict: check adds to them, and main prints both and turns a non-zero
// failed into exit code 1. Nothing resets them, so they cover the whole run.
int passed = 0;
int failed = 0;

// Records one result and hands ok straight back, so a caller can put the check inside a condition
// and stop where the next step depends on it. Where the return value is ignored, the run goes on
// and the failure still counts.
bool check (bool ok, const std::string& what)
{
    std::printf ("%s: %s\n", ok ? "PASS" : "FAIL", what.c_str());
    // The plug-in runs in this same process, so a crash in it ends the host too. Flushing after
    // each line keeps the results printed so far, even when the output goes to a pipe or a file.
    std::fflush (stdout);
    (ok ? passed : failed) += 1;
    return ok;
}

// The SDK's text fields are fixed-size arrays. strnlen stops at the capacity, so a field filled to
// its last character without a terminator is not read past its end.
std::string text (const char8* chars, size_t capacity)
{
    return std::string (chars, strnlen (chars, capacity));
}

// The capacity here counts characters, not bytes. Anything outside ASCII becomes '?', which is
// enough for printing and makes a comparison with an ASCII name fail if the plug-in reports
// something else.
std::string text (const char16* chars, size_t capacity)
{
    std::string result;

    for (size_t i = 0; i < capacity && chars[i] != 0; ++i)
        result += chars[i] < 128 ? (char) chars[i] : '?';

    return result;
}

// The form hosts store in their sessions, the same on every platform.
std::string classIdText (const TUID cid)
{
    // A class ID is 16 bytes, written as 32 hexadecimal digits; the 33rd character is the
    // terminator.
    char8 chars[33] = {};
    FUID::fromTUID (cid).toString (chars);
    return chars;
}

// Asks an object for another interface and returns null when the object is null or refuses. A
// non-null result carries a reference of its own, which the caller must give back with release or
// releaseAndClear.
template <typename Interface>
Interface* queryInterface (FUnknown* object)
{
    void* result = nullptr;

    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;

    return static_cast<Interface*> (result);
}

// Takes the pointer by reference and nulls it, so a second call on the same variable does nothing.
// destroy relies on this to work on instances that were only partly built.
template <typename Object>
void releaseAndClear (Object*& object)
{
    if (object != nullptr)
        object->release();

    object = nullptr;
}

//==============================================================================
// The host's own objects live for the whole run, so their reference counts are kept for the
// interface's sake only.
template <typename... Interfaces>
class HostObject : public Interfaces...
{
public:
    virtual ~HostObject() = default;

    // Hands out this object under the requested interface and adds a reference on success. On
    // refusal *obj is null, so the caller is not left with an old pointer.
    tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override
    {
        *obj = nullptr;

        // With several interfaces the object would contain several FUnknown bases, and a direct
        // cast would be ambiguous. Going through the first interface gives the same FUnknown
        // address on every request. Other IDs are compared with the listed interfaces in order,
        // and the first match is kept.
        if (FUnknownPrivate::iidEqual (requested, FUnknown::iid))
        {
            *obj = static_cast<FUnknown*> (static_cast<First*> (this));
        }
        else
        {
            ((*obj == nullptr && FUnknownPrivate::iidEqual (requested, Interfaces::iid)
                  ? (void) (*obj = static_cast<Interfaces*> (this))
                  : (void) 0),
             ...);
        }

        if (*obj == nullptr)
            return kNoInterface;

        addRef();
        return kResultOk;
    }

    // The counts change atomically because a plug-in may add and drop references from different
    // threads.
    uint32 PLUGIN_API addRef() override { return (uint32) InterlockedIncrement (&references); }
    // Reaching zero deletes nothing, because the host creates these objects as statics or locals.
    // The other side of that is that a reference held by the plug-in does not keep a local, such
    // as an EventList, alive beyond its scope.
    uint32 PLUGIN_API release() override { return (uint32) InterlockedDecrement (&references); }

private:
    // Picks the first type out of the parameter pack, which queryInterface needs for its cast to
    // FUnknown. An empty pack does not compile, so a HostObject has at least one interface.
    template <typename T, typename...>
    struct FirstOf { using Type = T; };
    using First = typename FirstOf<Interfaces...>::Type;

    // Starts at one for the host's own hold on the object, as COM-style objects do.
    LONG references = 1;
};

// The context handed to the factory, the components and the controllers when they are set up. It
// gives a name and creates no objects for the plug-in.
class HostApplication final : public HostObject<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* ours = "Plinkwell Windows test host";
        size_t i = 0;

        // Copies character by character because the target is 16 bits wide. The bound leaves the
        // last of the 128 places for the terminator; the present name has 27 characters, so the
        // zero lands at index 27.
        for (; ours[i] != 0 && i + 1 < 128; ++i)
            name[i] = (Vst::TChar) ours[i];

        name[i] = 0;
        return kResultOk;
    }

    // A plug-in asks here for host-made objects such as messages and attribute lists. This host
    // has none to give, so whatever the plug-in does with them must cope with the refusal.
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
};

// Accepts the controller's edit notifications and drops them. An edit made in the editor is
// therefore not passed on to the processor by this host; parameter changes reach the processor
// through ParameterChanges.
class ComponentHandler final : public HostObject<Vst::IComponentHandler>
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
};

// A growable byte buffer with one position shared by reading and writing. The position stays
// between 0 and the size: seek refuses anything else and write grows the buffer first. Whoever
// shortens bytes from outside has to rewind as well, as saveState does, or read would work out a
// negative count.
class MemoryStream final : public HostObject<IBStream>
{
public:
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads what is left when more is asked for: with 10 bytes and the position at 8, a
        // request for 4 copies 2 and ends at 10. At the end the count is 0 and the call still
        // succeeds, so the reader has to look at numBytesRead. A negative request counts as 0.
        const auto count = (int32) std::min<int64> (std::max (numBytes, 0), (int64) bytes.size() - position);
        std::memcpy (buffer, bytes.data() + position, (size_t) count);
        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = count;

        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;

        // Overwrites in place and grows just as far as needed: 5 bytes written at position 8 of 10
        // make the size 13. Writing never shortens the buffer, so a shorter state written over a
        // longer one would keep the old tail unless bytes is cleared first.
        if ((size_t) (position + numBytes) > bytes.size())
            bytes.resize ((size_t) (position + numBytes));

        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += numBytes;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than "set" and "current" is taken as relative to the end.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();

        // The size itself is a valid position, as the place to append. Going beyond it is refused,
        // so no gap of unwritten bytes can arise, and a refused seek leaves the position as it
        // was.
        if (base + pos < 0 || base + pos > (int64) bytes.size())
            return kInvalidArgument;

        position = base + pos;

        if (result != nullptr)
            *result = position;

        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }

    // Needed between writing a state and reading it back, and again before a second reading,
    // because both leave the position at the end.
    void rewind() { position = 0; }

    std::vector<char> bytes;

private:
    int64 position = 0;
};

// Serves in both directions: checkAudio fills one list for the plug-in to read, and the plug-in
// may append to another through addEvent.
class EventList final : public HostObject<Vst::IEventList>
{
public:
    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= (int32) events.size())
            return kInvalidArgument;

        e = events[(size_t) index];
        return kResultOk;
    }

    // Stores a copy, so the caller's event may go out of scope afterwards.
    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        events.push_back (e);
        return kResultOk;
    }

    std::vector<Vst::Event> events;
};

// One parameter's changes for one block: a single point at its start.
class ParameterValueQueue final : public HostObject<Vst::IParamValueQueue>
{
public:
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& valueOut) override
    {
        // There is exactly one point, so index 0 is the one valid index. The value is normalised,
        // from 0 to 1, as VST3 passes parameter values.
        if (index != 0)
            return kInvalidArgument;

        sampleOffset = 0;
        valueOut = value;
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    Vst::ParamID id = 0;
    Vst::ParamValue value = 0;
};

// Holds the changes of at most one parameter. With no queue set it is a valid but empty list,
// which checkAudio passes for the blocks without a change.
class ParameterChanges final : public HostObject<Vst::IParameterChanges>
{
public:
    int32 PLUGIN_API getParameterCount() override { return queue != nullptr ? 1 : 0; }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index == 0 ? queue : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    // Not owned: the queue must outlive the process call that reads it.
    ParameterValueQueue* queue = nullptr;
};

//==============================================================================
// The window the editor is attached to, resized when the editor asks.
class EditorWindow final : public HostObject<IPlugFrame>
{
public:
    // Opens a visible window whose client area, not its outer size, is width by height.
    bool create (int width, int height)
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.lpszClassName = L"PlinkwellTestHostWindow";
        windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
        // The result is not looked at because a class that is already registered serves just as
        // well, and if there is no class at all CreateWindowExW fails and create returns false.
        RegisterClassW (&windowClass);

        RECT frame { 0, 0, width, height };
        // Grows the rectangle by the borders and the title bar. Its left and top become negative,
        // which is why the outer size is taken as right minus left and bottom minus top.
        AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
        hwnd = CreateWindowExW (0, windowClass.lpszClassName, L"Plinkwell test host",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
        return hwnd != nullptr;
    }

    void destroy()
    {
        if (hwnd != nullptr)
            DestroyWindow (hwnd);

        // With the handle cleared, a second destroy does nothing and a late resizeView is turned
        // away.
        hwnd = nullptr;
    }

    // The plug-in calls this when the editor wants another size. The host window changes first and
    // the view is told through onSize afterwards, so the parent already has room when the editor
    // lays itself out. newSize describes the editor's area, hence the added frame.
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (hwnd == nullptr || view == nullptr || newSize == nullptr)
            return kInvalidArgument;

        RECT frame { 0, 0, newSize->getWidth(), newSize->getHeight() };
        AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos (hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ++resizeRequests;
        return view->onSize (newSize);
    }

    HWND hwnd = nullptr;
    int resizeRequests = 0;
};

// Lets the editor's window, timers and repaints run, as a host's message loop would.
void pumpMessages (int rounds)
{
    // Each round empties the message queue and then sleeps 10 ms, so 50 rounds take at least half
    // a second. PeekMessageW returns at once when nothing is waiting, where GetMessageW would
    // block. The null window handle takes in all windows of this thread, the plug-in's included.
    for (int i = 0; i < rounds; ++i)
    {
        MSG message;

        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }

        Sleep (10);
    }
}

//==============================================================================
struct Plugin
{
    // An owned reference, which run gives back before it calls ExitDll.
    IPluginFactory* factory = nullptr;
    // Filled by checkFactory and meaningful only while haveComponentClass is true.
    TUID componentClass {};
    bool haveComponentClass = false;
};

// Looks up an exported function by name. A missing export gives a null pointer, which run checks
// before calling.
template <typename Function>
Function entryPoint (HMODULE module, const char* name)
{
    // Through a plain function pointer type: GCC warns on casting FARPROC straight to another.
    return reinterpret_cast<Function> (reinterpret_cast<void (*)()> (GetProcAddress (module, name)));
}

// Checks the descriptions and remembers the audio component's class ID for createComponent. Wrong
// names, versions or IDs are counted but do not stop the run; the return value just tells whether
// there is a class to instantiate.
bool checkFactory (Plugin& plugin)
{
    PFactoryInfo factoryInfo;
    check (plugin.factory->getFactoryInfo (&factoryInfo) == kResultOk
               && text (factoryInfo.vendor, sizeof (factoryInfo.vendor)) == "Corvessa",
           "the factory's vendor is Corvessa (\"" + text (factoryInfo.vendor, sizeof (factoryInfo.vendor)) + "\")");

    const auto count = plugin.factory->countClasses();
    check (count == 2, "the factory has two classes (" + std::to_string (count) + ")");

    auto* factory2 = queryInterface<IPluginFactory2> (plugin.factory);
    auto* factory3 = queryInterface<IPluginFactory3> (plugin.factory);
    check (factory2 != nullptr, "the factory is an IPluginFactory2");
    check (factory3 != nullptr, "the factory is an IPluginFactory3");

    // Hosts store these class IDs in their sessions: JUCE forms them from the manufacturer code
    // "Qorv" (516F7276) and the plug-in code "Pkwl" (506B776C), as on Linux.
    const struct
    {
        const char* category;
        const char* classId;
    } expected[] = {
        { kVstAudioEffectClass, "ABCDEF019182FAEB516F7276506B776C" },
        { kVstComponentControllerClass, "ABCDEF011234ABCD516F7276506B776C" },
    };

    // The limit of two keeps the index inside expected when a factory offers more classes. The
    // order matters too: class 0 is compared with the component's entry and class 1 with the
    // controller's.
    for (int32 i = 0; i < std::min<int32> (count, 2); ++i)
    {
        const auto prefix = "class " + std::to_string (i) + ": ";
        PClassInfo info;

        if (! check (plugin.factory->getClassInfo (i, &info) == kResultOk, prefix + "getClassInfo succeeds"))
            continue;

        const auto category = text (info.category, sizeof (info.category));
        check (category == expected[i].category, prefix + "category \"" + category + "\"");
        check (text (info.name, sizeof (info.name)) == "Plinkwell",
               prefix + "named Plinkwell (\"" + text (info.name, sizeof (info.name)) + "\")");
        check (classIdText (info.cid) == expected[i].classId, prefix + "class ID " + classIdText (info.cid));

        if (category == kVstAudioEffectClass)
        {
            // A TUID is a plain array and cannot be assigned, so its bytes are copied.
            std::memcpy (plugin.componentClass, info.cid, sizeof (TUID));
            plugin.haveComponentClass = true;
        }

        if (factory2 != nullptr)
        {
            PClassInfo2 info2;

            if (check (factory2->getClassInfo2 (i, &info2) == kResultOk, prefix + "getClassInfo2 succeeds"))
            {
                const auto subCategories = text (info2.subCategories, sizeof (info2.subCategories));
                const auto version = text (info2.version, sizeof (info2.version));
                const auto vendor = text (info2.vendor, sizeof (info2.vendor));
                check (subCategories == "Instrument|Synth", prefix + "sub-categories \"" + subCategories + "\"");
                check (version == PLINKWELL_VERSION, prefix + "version \"" + version + "\"");
                check (vendor == "Corvessa", prefix + "vendor \"" + vendor + "\"");
            }
        }

        if (factory3 != nullptr)
        {
            PClassInfoW infoW;

            // kNameSize is passed instead of sizeof because the name is made of 16-bit characters:
            // sizeof would give twice the number of characters and allow reading past the end.
            if (check (factory3->getClassInfoUnicode (i, &infoW) == kResultOk, prefix + "getClassInfoUnicode succeeds"))
                check (text (infoW.name, PClassInfo::kNameSize) == "Plinkwell",
                       prefix + "Unicode name \"" + text (infoW.name, PClassInfo::kNameSize) + "\"");
        }
    }

    releaseAndClear (factory2);
    releaseAndClear (factory3);
    return plugin.haveComponentClass;
}

//==============================================================================
struct Instance
{
    // Each pointer here is an owned reference. processor and componentPoint are further interfaces
    // obtained from component, and controllerPoint is one obtained from controller; destroy gives
    // them all back.
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

// Creates and initialises the processing half of the plug-in. On failure the instance may be
// partly filled, so the caller calls destroy either way.
bool createComponent (Plugin& plugin, FUnknown* host, Instance& instance, const std::string& label)
{
    void* object = nullptr;

    if (! check (plugin.factory->createInstance (plugin.componentClass, Vst::IComponent::iid, &object) == kResultOk
                     && object != nullptr,
                 label + ": the factory creates the component"))
        return false;

    // Stored before initialize is called, so that destroy finds and releases the component even
    // when initialising fails.
    instance.component = static_cast<Vst::IComponent*> (object);

    if (! check (instance.component->initialize (host) == kResultOk, label + ": the component initialises"))
        return false;

    instance.processor = queryInterface<Vst::IAudioProcessor> (instance.component);
    return check (instance.processor != nullptr, label + ": the component is an IAudioProcessor");
}

// Needs a component from createComponent. It creates the controller as a separate object, as hosts
// do, and joins the two halves through their connection points.
bool createController (Plugin& plugin, FUnknown* host, Vst::IComponentHandler* handler, Instance& instance,
                       const std::string& label)
{
    TUID controllerClass {};

    // The component itself names its controller, so the class is taken from there and not from the
    // factory's list.
    if (! check (instance.component->getControllerClassId (controllerClass) == kResultOk,
                 label + ": the component names its controller class"))
        return false;

    void* object = nullptr;

    if (! check (plugin.factory->createInstance (controllerClass, Vst::IEditController::iid, &object) == kResultOk
                     && object != nullptr,
                 label + ": the factory creates the edit controller"))
        return false;

    instance.controller = static_cast<Vst::IEditController*> (object);

    if (! check (instance.controller->initialize (host) == kResultOk, label + ": the controller initialises"))
        return false;

    check (instance.controller->setComponentHandler (handler) == kResultOk, label + ": the controller takes a component handler");

    instance.componentPoint = queryInterface<Vst::IConnectionPoint> (instance.component);
    instance.controllerPoint = queryInterface<Vst::IConnectionPoint> (instance.controller);

    // The connection is made in both directions, since each side sends its messages to the point
    // it was given. The null tests come first in the chain, so a missing interface fails the check
    // and is not called.
    return check (instance.componentPoint != nullptr && instance.controllerPoint != nullptr
                      && instance.componentPoint->connect (instance.controllerPoint) == kResultOk
                      && instance.controllerPoint->connect (instance.componentPoint) == kResultOk,
                  label + ": the component and the controller connect");
}

// Takes an instance down in the reverse of the order it was built: connections, controller, then
// component. The null tests make it usable after a creation that stopped halfway.
void destroy (Instance& instance)
{
    if (instance.componentPoint != nullptr && instance.controllerPoint != nullptr)
    {
        instance.componentPoint->disconnect (instance.controllerPoint);
        instance.controllerPoint->disconnect (instance.componentPoint);
    }

    releaseAndClear (instance.componentPoint);
    releaseAndClear (instance.controllerPoint);

    if (instance.controller != nullptr)
    {
        // Takes the handler away before terminate, so the controller keeps no pointer to the
        // host's object while it shuts down.
        instance.controller->setComponentHandler (nullptr);
        instance.controller->terminate();
    }

    releaseAndClear (instance.controller);
    // This reference belongs to the same object as component, so it goes before the component is
    // terminated and its last reference dropped.
    releaseAndClear (instance.processor);

    if (instance.component != nullptr)
        instance.component->terminate();

    releaseAndClear (instance.component);
}

// The ID of the parameter a host shows under this title, or kNoParamId.
Vst::ParamID parameterTitled (Vst::IEditController& controller, const std::string& title)
{
    // Titles are compared exactly and the first match wins. The 128 is the capacity of the title
    // field in characters.
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info;

        if (controller.getParameterInfo (i, info) == kResultOk && text (info.title, 128) == title)
            return info.id;
    }

    return Vst::kNoParamId;
}

//==============================================================================
// Plays an A3 chord for half a second, releases it, and checks the stereo output. The first
// block also moves one parameter, so that the saved state differs from a fresh instance's.
bool checkAudio (Instance& instance, Vst::ParamID changedParameter, Vst::ParamValue changedValue)
{
    // A block of 480 samples at 48000 Hz lasts 10 ms. The note is let go at block 50, after 0.5 s,
    // and the 200 blocks make 2 s, which leaves 1.5 s for the sound to die away.
    constexpr double sampleRate = 48000.0;
    constexpr int32 blockSize = 480;
    constexpr int blocks = 200;
    constexpr int releaseBlock = 50;

    auto& component = *instance.component;
    auto& processor = *instance.processor;

    check (component.getBusCount (Vst::kAudio, Vst::kInput) == 0, "no audio input bus");
    check (component.getBusCount (Vst::kAudio, Vst::kOutput) == 1, "one audio output bus");
    check (component.getBusCount (Vst::kEvent, Vst::kInput) == 1, "one event input bus");

    // Zeroed at the start, so the message shows 0 channels when getBusInfo fails.
    Vst::BusInfo outputBus {};
    const auto haveBusInfo = component.getBusInfo (Vst::kAudio, Vst::kOutput, 0, outputBus) == kResultOk;
    check (haveBusInfo && outputBus.channelCount == 2,
           "the output bus is stereo (" + std::to_string (outputBus.channelCount) + " channels)");

    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    // kResultTrue and kResultOk are the same value in the SDK; the two names just read better for
    // different questions.
    check (processor.setBusArrangements (nullptr, 0, &stereo, 1) == kResultTrue, "the processor accepts a stereo output");
    check (component.activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultTrue, "the output bus activates");
    check (component.activateBus (Vst::kEvent, Vst::kInput, 0, true) == kResultTrue, "the event input bus activates");

    // An event output is optional, so it is switched on if there is one and its absence is no
    // failure.
    if (component.getBusCount (Vst::kEvent, Vst::kOutput) > 0)
        component.activateBus (Vst::kEvent, Vst::kOutput, 0, true);

    check (processor.canProcessSampleSize (Vst::kSample32) == kResultTrue, "the processor takes 32-bit samples");

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };

    // The order is fixed by VST3: the setup is given while the component is inactive, then the
    // component is activated, then processing starts. If the setup is refused, the activation is
    // not tried, and nothing could be played anyway.
    if (! check (processor.setupProcessing (setup) == kResultTrue, "setupProcessing succeeds")
        || ! check (component.setActive (true) == kResultTrue, "the component activates"))
        return false;

    const auto processing = processor.setProcessing (true);
    // setProcessing is a notification that a plug-in may leave unimplemented, so that answer
    // passes as well.
    check (processing == kResultOk || processing == kNotImplemented, "setProcessing (true) succeeds");

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    // These point into the two vectors, which are never resized afterwards, so one set of bus
    // buffers serves for all blocks.
    float* channels[] = { left.data(), right.data() };

    Vst::AudioBusBuffers output;
    output.numChannels = 2;
    output.silenceFlags = 0;
    output.channelBuffers32 = channels;

    Vst::ProcessContext context {};
    // Marks the tempo and the time signature as valid. The playing flag is not set, so the plug-in
    // sees a stopped transport.
    context.state = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid;
    context.sampleRate = sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    EventList inputEvents, outputEvents;
    ParameterValueQueue queue;
    queue.id = changedParameter;
    queue.value = changedValue;
    ParameterChanges firstBlockChanges, noChanges;
    firstBlockChanges.queue = &queue;

    float peak = 0.0f;
    bool finite = true;
    bool processed = true;

    for (int block = 0; block < blocks; ++block)
    {
        // Both lists are reused. Without clearing, the note-on would be sent again in the next
        // block and the plug-in's own events would pile up over the run.
        inputEvents.events.clear();
        outputEvents.events.clear();

        if (block == 0 || block == releaseBlock)
        {
            Vst::Event event {};
            event.busIndex = 0;
            event.sampleOffset = 0;
            event.flags = Vst::Event::kIsLive;

            if (block == 0)
            {
                event.type = Vst::Event::kNoteOnEvent;
                // In order: channel, pitch, tuning, velocity, length and note ID. This single note
                // of pitch 57 is all that is sent; the ID of -1 means that none is given, so the
                // note is known by its channel and pitch.
                event.noteOn = { 0, 57, 0.0f, 0.8f, 0, -1 };
            }
            else
            {
                event.type = Vst::Event::kNoteOffEvent;
                // The fields are ordered differently from those of a note-on: channel, pitch,
                // velocity, note ID, tuning. Channel and pitch must match the note-on, or the note
                // would go on sounding.
                event.noteOff = { 0, 57, 0.0f, -1, 0.0f };
            }

            inputEvents.events.push_back (event);
        }

        // Samples the plug-in leaves unwritten then count as silence and not as the previous
        // block's sound.
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = 0;
        data.numOutputs = 1;
        data.outputs = &output;
        // The change goes out with the first block alone. Without a known parameter the empty list
        // is passed there too, so the audio can still be checked.
        data.inputParameterChanges = block == 0 && changedParameter != Vst::kNoParamId ? &firstBlockChanges : &noChanges;
        data.inputEvents = &inputEvents;
        data.outputEvents = &outputEvents;
        data.processContext = &context;

        // The call stands to the left of &&, so it is made even after an earlier block has failed.
        // The other way round, one failure would skip the rest of the blocks.
        processed = processor.process (data) == kResultOk && processed;
        context.projectTimeSamples += blockSize;

        for (int32 i = 0; i < blockSize; ++i)
        {
            for (auto* channel : channels)
            {
                finite = finite && std::isfinite (channel[i]);
                // A NaN does not reach the peak, because std::max keeps its first argument when
                // the comparison is false. That is why finite is tracked separately.
                peak = std::max (peak, std::abs (channel[i]));
            }
        }
    }

    check (processed, "every process call succeeds");
    check (finite, "the output is finite throughout");
    // The lower bound, about -60 dB, rules out silence; the upper one, about +18 dB, rules out a
    // runaway level while leaving room for peaks above full scale.
    check (peak > 1.0e-3f && peak < 8.0f, "a played chord is heard (peak " + std::to_string (peak) + ")");

    processor.setProcessing (false);
    check (component.setActive (false) == kResultTrue, "the component deactivates");
    // True means that the processor could be run, not that the sound checks passed; those are in
    // the counts. False comes from a failed setup or activation.
    return true;
}

bool saveState (Vst::IComponent& component, MemoryStream& stream, const std::string& what)
{
    // A stream may be passed in again, and writing does not shorten it, so it starts out empty and
    // at position 0.
    stream.bytes.clear();
    stream.rewind();
    // Done in a statement of its own so that the stream is filled before its size goes into the
    // message.
    const auto saved = component.getState (&stream) == kResultOk;
    return check (saved && ! stream.bytes.empty(), what + " (" + std::to_string (stream.bytes.size()) + " bytes)");
}

// Compares the played instance with a second one, first fresh and then restored. The played
// instance has to be alive still and to have taken the parameter change.
void checkStateRoundTrip (Plugin& plugin, FUnknown* host, Vst::IComponentHandler* handler, Instance& played,
                          Vst::ParamID movedParameter, Vst::ParamValue movedValue)
{
    MemoryStream saved, fresh, restored;

    if (! saveState (*played.component, saved, "the played instance saves its state"))
        return;

    Instance second;

    // The fresh state must be saved before setState, while the second instance still has its
    // defaults.
    if (createComponent (plugin, host, second, "second instance")
        && saveState (*second.component, fresh, "a fresh instance saves its state"))
    {
        // If the two were equal, the comparison after restoring would prove nothing, since a
        // setState that did nothing would pass it as well.
        check (fresh.bytes != saved.bytes, "the moved parameter shows in the saved state");

        saved.rewind();
        check (second.component->setState (&saved) == kResultOk, "a new instance restores the saved state");

        // The bytes are compared as a whole, so the plug-in has to write the same state in the
        // same form each time.
        if (saveState (*second.component, restored, "the restored instance saves its state"))
            check (restored.bytes == saved.bytes, "saving the restored state gives the same bytes");

        // What a host does next when it restores a session. JUCE answers kNotImplemented (from
        // the SDK's base class) after taking the values, so the values are what counts.
        if (createController (plugin, host, handler, second, "second instance"))
        {
            // setState has moved the position on, so without rewinding the controller would find
            // little or nothing left to read.
            saved.rewind();
            const auto taken = second.controller->setComponentState (&saved);
            check (taken == kResultOk || taken == kNotImplemented, "the second controller takes the restored state");

            const auto shown = second.controller->getParamNormalized (movedParameter);
            // Leaves room for rounding on the way through the plug-in: for 0.8 a returned 0.8005
            // passes and 0.79 does not.
            check (std::abs (shown - movedValue) < 1.0e-3,
                   "the second controller shows the moved parameter's value (" + std::to_string (shown) + ")");
        }
    }

    // Reached whether or not the steps above succeeded, and destroy copes with a second instance
    // that is only partly built.
    destroy (second);
}

//==============================================================================
void checkEditor (Instance& instance)
{
    // The returned view carries one reference that belongs to this function, given back by the
    // release near the end.
    auto* view = instance.controller->createView (Vst::ViewType::kEditor);

    if (! check (view != nullptr, "the controller creates the editor view"))
        return;

    check (view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue, "the editor supports HWND parents");

    ViewRect size;
    const auto haveSize = view->getSize (&size) == kResultOk;
    // A fresh data folder: the instrument's own panel at its opening scale of 0.8.
    check (haveSize && size.getWidth() == 1120 && size.getHeight() == 720,
           "the editor opens at 1120 x 720 (" + std::to_string (size.getWidth()) + " x " + std::to_string (size.getHeight()) + ")");
    check (view->canResize() == kResultTrue, "the editor can be resized by the host");

    // Larger than the limit both ways and off the panel's proportions, so the plug-in has to
    // correct size and ratio at once. It writes its answer into the same rectangle.
    ViewRect tooLarge { 0, 0, 5000, 3000 };
    const auto constrained = view->checkSizeConstraint (&tooLarge) == kResultTrue;
    // Cross-multiplying tests the ratio 1400:900 without division: 2240 x 900 and 1440 x 1400 are
    // both 2016000. One pixel of height changes the difference by 1400 and one of width by 900, so
    // the tolerance allows for rounding by a pixel.
    check (constrained && tooLarge.getWidth() <= 2240
               && tooLarge.getHeight() <= 1440 && std::abs (tooLarge.getWidth() * 900 - tooLarge.getHeight() * 1400) <= 1400,
           "a host's size is kept within 2240 x 1440 at the panel's aspect ratio ("
               + std::to_string (tooLarge.getWidth()) + " x " + std::to_string (tooLarge.getHeight()) + ")");

    EditorWindow window;

    // The minimum of 100 still gives a usable window if the view reported no size.
    if (check (window.create (std::max<int32> (size.getWidth(), 100), std::max<int32> (size.getHeight(), 100)),
               "the host window opens"))
    {
        // Set before attaching, so the editor can already ask for another size while it opens.
        view->setFrame (&window);

        if (check (view->attached (window.hwnd, kPlatformTypeHWND) == kResultOk, "the editor attaches to the host window"))
        {
            // Gives the editor time to create its windows and run its first timers and repaints
            // before the checks look at it.
            pumpMessages (50);
            check (GetWindow (window.hwnd, GW_CHILD) != nullptr, "the editor shows as a child of the host window");
            check (IsWindow (window.hwnd) != FALSE, "the host window survives the editor");

            check (view->removed() == kResultOk, "the editor detaches");
            // Lets messages still waiting after the detaching be handled before the child window
            // is looked for again.
            pumpMessages (10);
            check (GetWindow (window.hwnd, GW_CHILD) == nullptr, "the editor's window is gone once detached");
        }

        // The frame is a local object, so the view must drop its pointer to it before the function
        // ends.
        view->setFrame (nullptr);
    }

    // release returns the references that remain. Anything but 0 means that the view is still held
    // somewhere, for instance by a reference the plug-in did not give back.
    check (view->release() == 0, "the editor view is released by the last reference");
    window.destroy();
    pumpMessages (5);
}

//==============================================================================
int run (const wchar_t* path)
{
    // Goes through the whole life of the module: load, InitDll, factory, instances, ExitDll,
    // unload. Where it returns early a check has just failed, so the result is already in the
    // counts.
    HMODULE module = LoadLibraryW (path);

    if (! check (module != nullptr, "the DLL loads (error " + std::to_string (module == nullptr ? GetLastError() : 0) + ")"))
        return 1;

    using InitDll = bool (*)();
    using ExitDll = bool (*)();
    using GetPluginFactory = IPluginFactory* (PLUGIN_API*)();

    auto initDll = entryPoint<InitDll> (module, "InitDll");
    auto exitDll = entryPoint<ExitDll> (module, "ExitDll");
    auto getPluginFactory = entryPoint<GetPluginFactory> (module, "GetPluginFactory");

    check (initDll != nullptr, "the DLL exports InitDll");
    check (exitDll != nullptr, "the DLL exports ExitDll");
    check (getPluginFactory != nullptr, "the DLL exports GetPluginFactory");

    // Each missing export has been reported separately by now; without all three the rest cannot
    // be called.
    if (initDll == nullptr || exitDll == nullptr || getPluginFactory == nullptr)
        return 1;

    if (! check (initDll(), "InitDll succeeds"))
        return 1;

    // Static, so that both outlive every plug-in object that may hold a pointer to them, up to
    // ExitDll.
    static HostApplication host;
    static ComponentHandler handler;

    Plugin plugin;
    plugin.factory = getPluginFactory();

    if (check (plugin.factory != nullptr, "GetPluginFactory returns a factory") && checkFactory (plugin))
    {
        // The host context is optional for a factory: one without IPluginFactory3 has already
        // failed a check and is still tried further.
        if (auto* factory3 = queryInterface<IPluginFactory3> (plugin.factory))
        {
            check (factory3->setHostContext (&host) == kResultOk, "the factory takes the host context");
            factory3->release();
        }

        Instance instance;

        // The controller is attempted only once the component exists, because the component has to
        // name the controller's class.
        if (createComponent (plugin, &host, instance, "first instance") && createController (plugin, &host, &handler, instance, "first instance"))
        {
            const auto color = parameterTitled (*instance.controller, "Color");
            check (color != Vst::kNoParamId, "the controller lists the Color parameter");

            // The state check needs the change made while playing, so it depends on checkAudio
            // having run. The editor check does not and follows in either case.
            if (checkAudio (instance, color, 0.8))
                checkStateRoundTrip (plugin, &host, &handler, instance, color, 0.8);

            checkEditor (instance);
        }

        destroy (instance);
    }

    // The order is essential: the factory's code lies in the DLL, so its reference is dropped
    // first, then ExitDll cleans up, and the module is unloaded last.
    releaseAndClear (plugin.factory);
    check (exitDll(), "ExitDll succeeds");
    FreeLibrary (module);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <path to the Plinkwell.vst3 DLL>\n", argv[0]);
        return 2;
    }

    // The first call returns the length needed, terminator included. The extra place keeps the
    // vector from being empty if the conversion fails; the path is then an empty string, and
    // loading it fails as an ordinary check.
    std::vector<wchar_t> path ((size_t) MultiByteToWideChar (CP_ACP, 0, argv[1], -1, nullptr, 0) + 1);
    MultiByteToWideChar (CP_ACP, 0, argv[1], -1, path.data(), (int) path.size());

    // The return value is not needed, since the exit code comes from the failed count.
    run (path.data());

    std::printf ("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
