#pragma once
// One move-only owner for every kind of handle; the traits give the type, the
// invalid value and how to close it.
#include <utility>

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
