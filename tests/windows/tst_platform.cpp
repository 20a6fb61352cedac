// The identifier, memory and shell services of the Windows build, which are the system's own
// calls (ole32, kernel32, shell32), checked under Wine against what the program expects of
// them: the registry text the rest of the program writes, identifiers of version 4, the
// per-thread start-up's counting, the message table's words for a status, memory figures
// capped to 32 bits, and a shell call that opens mail links only.
#include "identifiers/GuidForms.h"
#include "platform/Com.h"
#include "platform/Kernel.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// windows.h, below, makes macros of these names.
constexpr platform::HResult statusOk = platform::S_OK;
constexpr platform::HResult statusFalse = platform::S_FALSE;
constexpr platform::HResult statusInvalidArgument = platform::E_INVALIDARG;
constexpr platform::HResult statusNullPointer = platform::E_POINTER;

} // namespace

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>
// clang-format on
#undef FormatMessage // windows.h's macro; platform::FormatMessage is meant below

namespace {

using identifiers::GuidOctets;

// Watches the system's task allocator: which blocks it has handed out and not yet taken back.
class TaskMemorySpy final : public IMallocSpy {
public:
    std::set<void *> live;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMallocSpy)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void *STDMETHODCALLTYPE PostAlloc(void *block) override
    {
        if (block != nullptr)
            live.insert(block);
        return block;
    }
    void *STDMETHODCALLTYPE PreFree(void *block, BOOL spied) override
    {
        if (spied)
            live.erase(block);
        return block;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void *block, SIZE_T size, void **newBlock,
                                        BOOL spied) override
    {
        if (spied)
            live.erase(block);
        *newBlock = block;
        return size;
    }
    void *STDMETHODCALLTYPE PostRealloc(void *block, BOOL) override { return PostAlloc(block); }
    void *STDMETHODCALLTYPE PreGetSize(void *block, BOOL) override { return block; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
    void *STDMETHODCALLTYPE PreDidAlloc(void *block, BOOL) override { return block; }
    int STDMETHODCALLTYPE PostDidAlloc(void *, BOOL, int allocated) override { return allocated; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

GuidOctets Octets(std::initializer_list<int> values)
{
    GuidOctets octets{};
    std::transform(values.begin(), values.end(), octets.begin(),
                   [](int value) { return static_cast<std::uint8_t>(value); });
    return octets;
}

// The identifiers whose text is compared: the edges of every field and each octet in its own
// place, then many random ones.
std::vector<GuidOctets> IdentifiersToWrite()
{
    std::vector<GuidOctets> all = {
        GuidOctets{},
        Octets({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                0xFF, 0xFF}),
        Octets({0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                0x0E, 0x0F}),
        Octets({0x80, 0x00, 0x00, 0x01, 0x80, 0x01, 0x80, 0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x01}),
        Octets({0x0F, 0x8F, 0xAD, 0x5B, 0xD9, 0xCB, 0x46, 0x9F, 0xA1, 0x65, 0x70, 0x86, 0x77, 0x28,
                0x95, 0x0E}),
    };
    constexpr std::size_t randomCount = 2000;
    std::vector<std::uint8_t> random(randomCount * 16);
    EXPECT_EQ(platform::CreateGuidOctets(random.data(), randomCount), statusOk);
    for (std::size_t i = 0; i < randomCount; ++i) {
        GuidOctets octets;
        std::copy_n(random.begin() + static_cast<std::ptrdiff_t>(i * 16), 16, octets.begin());
        all.push_back(octets);
    }
    return all;
}

std::string Narrow(const char16_t *text)
{
    std::string narrow;
    for (; *text != u'\0'; ++text)
        narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
    return narrow;
}

TEST(Identifiers, RegistryTextIsTheProgramsOwnInTaskMemory)
{
    // Lives as long as the program: the system may hold it until the last block it watched
    // is freed, even when a failed check ends the test early.
    static TaskMemorySpy spy;
    ASSERT_EQ(::CoRegisterMallocSpy(&spy), S_OK);
    struct Revoke {
        ~Revoke() { EXPECT_EQ(::CoRevokeMallocSpy(), S_OK); }
    } revoke;
    const identifiers::GuidStyle registry{identifiers::GuidForm::Registry, true};
    for (const GuidOctets &octets : IdentifiersToWrite()) {
        const std::string expected = identifiers::GuidText(octets, registry);
        char16_t *text = nullptr;
        ASSERT_EQ(platform::StringFromCLSID(platform::GuidFromOctets(octets), &text), statusOk)
            << expected;
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(Narrow(text), expected);
        // The text is the one block the call leaves behind, and CoTaskMemFree takes it back.
        ASSERT_EQ(spy.live, std::set<void *>{text}) << expected;
        platform::CoTaskMemFree(text);
        ASSERT_TRUE(spy.live.empty()) << expected;
    }
}

TEST(Identifiers, NullOutPointersAreRefused)
{
    const platform::GUID any = platform::GuidFromOctets(GuidOctets{});
    EXPECT_EQ(platform::StringFromCLSID(any, nullptr), statusNullPointer);
    EXPECT_EQ(platform::CoCreateGuid(nullptr), statusNullPointer);
}

TEST(Identifiers, NewOnesAreRandomVersion4WithoutRepeats)
{
    constexpr int count = 20000;
    std::set<GuidOctets> seen;
    for (int i = 0; i < count; ++i) {
        platform::GUID guid;
        ASSERT_EQ(platform::CoCreateGuid(&guid), statusOk);
        const GuidOctets octets = platform::OctetsOf(guid);
        ASSERT_EQ(octets[6] >> 4, 4) << "version of identifier " << i;
        ASSERT_EQ(octets[8] >> 6, 2) << "variant of identifier " << i;
        seen.insert(octets);
    }
    EXPECT_EQ(seen.size(), std::size_t{count});
}

// Runs body on a thread of its own, which starts with no apartment.
template <typename Body> void OnNewThread(Body body)
{
    std::thread thread(body);
    thread.join();
}

TEST(Apartment, StartUpIsCountedPerThread)
{
    OnNewThread([] {
        int reserved = 0;
        EXPECT_EQ(platform::CoInitialize(&reserved), statusInvalidArgument);
        // The refused call counted for nothing: this is the first start-up.
        EXPECT_EQ(platform::CoInitialize(nullptr), statusOk);
        EXPECT_EQ(platform::CoInitialize(nullptr), statusFalse);
        platform::CoUninitialize();
        platform::CoUninitialize();
        // One too many is ignored.
        platform::CoUninitialize();
        EXPECT_EQ(platform::CoInitialize(nullptr), statusOk);
        platform::CoUninitialize();
    });
    // Another thread starts afresh even while this one is started.
    EXPECT_EQ(platform::CoInitialize(nullptr), statusOk);
    OnNewThread([] {
        EXPECT_EQ(platform::CoInitialize(nullptr), statusOk);
        platform::CoUninitialize();
    });
    platform::CoUninitialize();
}

TEST(Apartment, ThreadInTheMultithreadedApartmentIsRefused)
{
    OnNewThread([] {
        ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(platform::CoInitialize(nullptr),
                  static_cast<platform::HResult>(RPC_E_CHANGED_MODE));
        ::CoUninitialize();
    });
}

// The message table's words for a status, through the narrow call (ASCII for the statuses
// below), without the line end.
std::string TableWords(HRESULT status)
{
    std::array<char, 512> words{};
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         static_cast<DWORD>(status), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                         words.data(), static_cast<DWORD>(words.size()), nullptr);
    std::string text(words.data(), length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

TEST(Messages, SystemStatusesHaveTheMessageTablesWords)
{
    // Failures the system's calls report, beyond the statuses the program makes itself. Every
    // system has words for the Win32 ones; Wine has none for some of COM's, which then get no
    // text from us either.
    const struct {
        HRESULT status;
        bool surelyWorded;
    } statuses[] = {
        {E_ACCESSDENIED, true},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), true},
        {RPC_E_CHANGED_MODE, false},
        {CO_E_NOTINITIALIZED, false},
    };
    for (const auto &[status, surelyWorded] : statuses) {
        const std::string expected = TableWords(status);
        EXPECT_TRUE(!surelyWorded || !expected.empty()) << std::hex << status;
        std::array<char, 256> buffer{};
        const std::size_t length = platform::FormatMessage(status, buffer.data(), buffer.size());
        EXPECT_EQ(std::string(buffer.data(), length), expected) << std::hex << status;
        EXPECT_EQ(std::strlen(buffer.data()), length) << std::hex << status;

        // Cut short to the buffer, and still terminated.
        std::array<char, 8> small{};
        const std::size_t cut = platform::FormatMessage(status, small.data(), small.size());
        EXPECT_EQ(cut, std::min(expected.size(), small.size() - 1)) << std::hex << status;
        EXPECT_EQ(std::string(small.data()), expected.substr(0, cut)) << std::hex << status;
    }

    // A status no table describes (a customer's code): nothing, and an empty string.
    std::array<char, 16> buffer;
    buffer.fill('x');
    EXPECT_EQ(platform::FormatMessage(static_cast<platform::HResult>(0xA0051234), buffer.data(),
                                      buffer.size()),
              0u);
    EXPECT_EQ(buffer[0], '\0');
}

MEMORYSTATUSEX SystemMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    EXPECT_TRUE(::GlobalMemoryStatusEx(&status));
    return status;
}

TEST(Memory, FiguresAreTheSystemsCappedTo32Bits)
{
    const MEMORYSTATUSEX before = SystemMemory();
    platform::MEMORYSTATUS status{};
    platform::GlobalMemoryStatus(&status);
    const MEMORYSTATUSEX after = SystemMemory();

    using platform::SaturatedByteCount;
    EXPECT_EQ(status.dwLength, sizeof(platform::MEMORYSTATUS));
    EXPECT_EQ(status.dwTotalPhys, SaturatedByteCount(before.ullTotalPhys));
    EXPECT_EQ(status.dwTotalPageFile, SaturatedByteCount(before.ullTotalPageFile));
    // A 64-bit process's address space is far beyond what 32 bits hold.
    ASSERT_GT(before.ullTotalVirtual, std::uint64_t{0xFFFFFFFF});
    EXPECT_EQ(status.dwTotalVirtual, 0xFFFFFFFFu);
    EXPECT_EQ(status.dwAvailVirtual, 0xFFFFFFFFu);

    // What is free moves while we look: it must lie between the figures before and after,
    // with room for what other programs did in between.
    constexpr std::uint64_t slack = 256u << 20;
    const struct {
        const char *name;
        std::uint32_t figure;
        DWORDLONG before, after;
    } moving[] = {
        {"available physical", status.dwAvailPhys, before.ullAvailPhys, after.ullAvailPhys},
        {"available page file", status.dwAvailPageFile, before.ullAvailPageFile,
         after.ullAvailPageFile},
    };
    for (const auto &row : moving) {
        const std::uint64_t low = std::min(row.before, row.after);
        const std::uint64_t high = std::max(row.before, row.after);
        EXPECT_GE(row.figure, SaturatedByteCount(low > slack ? low - slack : 0)) << row.name;
        EXPECT_LE(row.figure, SaturatedByteCount(high + slack)) << row.name;
    }
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_NEAR(status.dwMemoryLoad, before.dwMemoryLoad, 10);

    platform::GlobalMemoryStatus(nullptr); // ignored, not written through
}

// Processes started by this one, counted by a job this process belongs to: what the shell
// starts is in it too.
class StartedProcesses {
public:
    StartedProcesses() : job(::CreateJobObjectW(nullptr, nullptr))
    {
        EXPECT_NE(job, nullptr);
        EXPECT_TRUE(::AssignProcessToJobObject(job, ::GetCurrentProcess()));
    }
    ~StartedProcesses() { ::CloseHandle(job); }

    DWORD Count() const
    {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        EXPECT_TRUE(::QueryInformationJobObject(job, JobObjectBasicAccountingInformation,
                                                &accounting, sizeof accounting, nullptr));
        return accounting.TotalProcesses;
    }

private:
    HANDLE job;
};

TEST(Shell, OpensNothingButMailLinks)
{
    StartedProcesses started;
    const char *const refused[] = {
        nullptr,
        "",
        "mailto",
        "mailt:o@example.org",
        " mailto:someone@example.org",
        "xmailto:someone@example.org",
        "cmd.exe",
        "C:\\windows\\system32\\cmd.exe",
        "file:///C:/windows/system32/cmd.exe",
        "https://example.org/",
    };
    for (const char *url : refused) {
        const DWORD before = started.Count();
        EXPECT_FALSE(platform::ShellExecuteA(url)) << (url ? url : "(null)");
        EXPECT_EQ(started.Count(), before) << (url ? url : "(null)");
    }

    // The count does see what the shell starts.
    const DWORD before = started.Count();
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(nullptr, "open", "cmd.exe", "/c exit", nullptr, SW_HIDE));
    EXPECT_GT(result, 32);
    EXPECT_GT(started.Count(), before);
}

// The mail program, as the shell finds it while the test runs: link_recorder.exe beside this
// program, which writes the link it is given to a file. It is set for the user, as a user
// would set it, and the setting removed afterwards; a user's own setting is never replaced.
// Wine's registry does not lay the user's classes over the machine's, so there the machine's
// command (Wine's browser) is replaced for the test instead, and put back afterwards.
class RecordingMailProgram {
public:
    RecordingMailProgram()
    {
        std::wstring self(MAX_PATH, L'\0');
        self.resize(::GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
        const std::wstring folder = self.substr(0, self.find_last_of(L'\\') + 1);
        record = folder + L"mail-link.txt";
        ::DeleteFileW(record.c_str());
        command = L"\"" + folder + L"link_recorder.exe\" \"%1\" \"" + record + L"\"";

        HKEY existing = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, userKey, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
            ::RegCloseKey(existing);
            ADD_FAILURE() << "the user has a mail program of their own: not replacing it";
            return;
        }
        HKEY open = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, userCommandKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &open, nullptr) != ERROR_SUCCESS)
            return;
        userSet = true;
        SetCommand(open, command);
        ::RegCloseKey(open);
        if (InForce() || ::RegOpenKeyExW(HKEY_CLASSES_ROOT, machineCommandKey, 0,
                                         KEY_READ | KEY_WRITE, &open) != ERROR_SUCCESS)
            return;
        std::wstring previous(2048, L'\0');
        DWORD size = DWORD(previous.size() * sizeof(wchar_t));
        DWORD type = 0;
        if (::RegQueryValueExW(open, nullptr, nullptr, &type,
                               reinterpret_cast<BYTE *>(previous.data()), &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ)) {
            previous.resize(std::wcslen(previous.c_str()));
            machineCommand = previous;
            machineType = type;
            SetCommand(open, command);
        }
        ::RegCloseKey(open);
    }
    ~RecordingMailProgram()
    {
        if (userSet)
            ::RegDeleteTreeW(HKEY_CURRENT_USER, userKey);
        HKEY open = nullptr;
        if (machineCommand && ::RegOpenKeyExW(HKEY_CLASSES_ROOT, machineCommandKey, 0, KEY_WRITE,
                                              &open) == ERROR_SUCCESS) {
            SetCommand(open, *machineCommand, machineType);
            ::RegCloseKey(open);
        }
        ::DeleteFileW(record.c_str());
    }

    // Whether the shell now starts the recorder, and nothing else, for a mailto: link.
    bool InForce() const
    {
        std::wstring found(2048, L'\0');
        DWORD length = DWORD(found.size());
        if (FAILED(::AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, L"mailto", L"open",
                                       found.data(), &length)))
            return false;
        found.resize(std::wcslen(found.c_str()));
        return found == command;
    }

    // The link the recorder was given, once it has written it; nothing by the deadline.
    std::optional<std::string> Link(std::chrono::seconds deadline) const
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream file(record.c_str(), std::ios::binary);
            if (file)
                return std::string(std::istreambuf_iterator<char>(file), {});
            ::Sleep(20);
        }
        return std::nullopt;
    }

    void Forget() const { ::DeleteFileW(record.c_str()); }

private:
    static void SetCommand(HKEY key, const std::wstring &text, DWORD type = REG_SZ)
    {
        ::RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE *>(text.c_str()),
                         DWORD((text.size() + 1) * sizeof(wchar_t)));
    }

    static constexpr const wchar_t *userKey = L"Software\\Classes\\mailto";
    static constexpr const wchar_t *userCommandKey =
        L"Software\\Classes\\mailto\\shell\\open\\command";
    static constexpr const wchar_t *machineCommandKey = L"mailto\\shell\\open\\command";
    std::wstring record;
    std::wstring command;
    bool userSet = false;
    std::optional<std::wstring> machineCommand;
    DWORD machineType = REG_SZ;
};

TEST(Shell, HandsMailLinksToTheMailProgramEscaped)
{
    const RecordingMailProgram mail;
    // Never start the system's own mail handler (under Wine, the host's browser).
    ASSERT_TRUE(mail.InForce());
    const struct {
        const char *link;
        const char *arrives;
    } cases[] = {
        // As the About window builds it.
        {"mailto: stampwell@example.org?subject=NuveltStampwell",
         "mailto: stampwell@example.org?subject=NuveltStampwell"},
        {"MAILTO:someone@example.org", "MAILTO:someone@example.org"},
        // UTF-8 and a line break as %XX escapes, not reinterpreted in a code page on the way.
        {"mailto:someone@example.org?subject=Gr\xC3\xBC\xC3\x9F"
         "e&body=one\r\ntwo",
         "mailto:someone@example.org?subject=Gr%C3%BC%C3%9Fe&body=one%0D%0Atwo"},
    };
    for (const auto &[link, arrives] : cases) {
        mail.Forget();
        EXPECT_TRUE(platform::ShellExecuteA(link)) << link;
        EXPECT_EQ(mail.Link(std::chrono::seconds(30)), std::optional<std::string>(arrives)) << link;
    }
}

} // namespace
