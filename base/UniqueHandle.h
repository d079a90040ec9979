#pragma once
// Every handle the program owns has one owner of one shape: a move-only
// UniqueHandle over traits that name the type, the value meaning "none" and
// how to close it, and one alias per kind. Layers that close a kind through
// calls of their own (the platform layer's SCM and registry calls) give their
// close function to the same traits.
#include <windows.h>

#include <type_traits>
#include <utility>

namespace base
{

template <class Traits> class UniqueHandle
{
  public:
    using pointer = typename Traits::type;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(pointer value) noexcept : m_value(value) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(UniqueHandle&& other) noexcept : m_value(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    pointer get() const noexcept { return m_value; }
    explicit operator bool() const noexcept { return m_value != Traits::invalid(); }

    // Hands the handle over to a new owner; this one then holds none.
    pointer release() noexcept
    {
        pointer value = m_value;
        m_value = Traits::invalid();
        return value;
    }

    void reset(pointer value = Traits::invalid()) noexcept
    {
        if (m_value != Traits::invalid())
            Traits::close(m_value);
        m_value = value;
    }

    // For out-parameters: closes what is held and hands out the slot.
    pointer* put() noexcept
    {
        reset();
        return &m_value;
    }

  private:
    pointer m_value = Traits::invalid();
};

// The two ways a kind says "none".
template <class T> struct NullIsInvalid {
    static T invalid() noexcept { return nullptr; }
};
struct InvalidHandleValueIsInvalid {
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
};

// The traits of most kinds: the type, its close function, its "none".
template <class T, auto Close, class Invalid = NullIsInvalid<T>> struct HandleTraits : Invalid {
    using type = T;
    static void close(T value) noexcept { Close(value); }
};

// HKEY_LOCAL_MACHINE and the other predefined roots are the system's: an
// owner never closes one, even when handed one by mistake.
inline bool IsPredefinedKey(HKEY key) noexcept
{
    // The roots take the 256 values from HKEY_CLASSES_ROOT up (sign-extended
    // on 64-bit Windows).
    const ULONG_PTR first = reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT);
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(key);
    return value >= first && value - first <= 0xFF;
}
template <auto Close> struct RegKeyTraits : NullIsInvalid<HKEY> {
    using type = HKEY;
    static void close(HKEY key) noexcept
    {
        if (!IsPredefinedKey(key))
            Close(key);
    }
};

// Processes, threads, jobs, events and pipes: null when there is none.
using KernelHandle = UniqueHandle<HandleTraits<HANDLE, ::CloseHandle>>;
// Files, and the other kernel objects whose calls fail with INVALID_HANDLE_VALUE
// (a toolhelp snapshot).
using FileHandle = UniqueHandle<HandleTraits<HANDLE, ::CloseHandle, InvalidHandleValueIsInvalid>>;
// A module this program loaded itself.
using Module = UniqueHandle<HandleTraits<HMODULE, ::FreeLibrary>>;
// What the system allocated for us with LocalAlloc (FormatMessage's buffer).
using LocalMemory = UniqueHandle<HandleTraits<HLOCAL, ::LocalFree>>;
// A GDI object this program created (not a stock object).
template <class T> using GdiObject = UniqueHandle<HandleTraits<T, ::DeleteObject>>;
using GdiFont = GdiObject<HFONT>;
// A cursor this program made (CopyIcon of a loaded one); never a shared system cursor.
using Cursor = UniqueHandle<HandleTraits<HCURSOR, ::DestroyCursor>>;
// The process's environment strings as GetEnvironmentStringsW hands them out.
using EnvironmentBlock = UniqueHandle<HandleTraits<LPWCH, ::FreeEnvironmentStringsW>>;

} // namespace base
