#include "core/UDBAbstract.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UUtils.h"

namespace vx {

namespace {
// The first block of a list whose step is larger, in items.
constexpr int64_t SMALL_START = 16;
} // namespace

VX_REGISTER_ABSTRACT_CLASS(TDBAbstract, TObject)
VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSort, TDBAbstract)

void TDBAbstract::TFree::operator()(std::byte* Ablock) const {
    std::free(Ablock);
}

TDBAbstract::TDBAbstract(int32_t AitemSize, int32_t Aautoinc)
    : m_itemSize(AitemSize), m_autoinc(Aautoinc < 1 ? 1 : Aautoinc) {}

TDBAbstract::~TDBAbstract() {
    // Subclasses that own item data have already reset themselves; here only the block goes.
    reset();
}

void TDBAbstract::setAutoInc(int32_t Aautoinc) {
    m_autoinc = Aautoinc < 1 ? 1 : Aautoinc;
}

void TDBAbstract::resetItem(void* /*Aitem*/) {}

void TDBAbstract::resetItems(int32_t AindA, int32_t AindB) {
    for (int32_t i = AindA; i <= AindB; ++i)
        resetItem(getItem(i));
}

void TDBAbstract::reset() {
    resetItems(1, m_maxind);
    m_items = nullptr;
    m_heap.reset();
    m_mapping.reset();
    m_dim = 0;
    m_maxind = 0;
}

void TDBAbstract::clear() {
    resetItems(1, m_maxind);
    m_maxind = 0;
}

void TDBAbstract::assign(const TDBAbstract& Asource) {
    // Records of another size would be cut or overrun: such a copy is refused.
    if (&Asource == this || Asource.m_itemSize != m_itemSize)
        return;
    setDimension(Asource.m_maxind);
    if (Asource.m_maxind > 0)
        std::memcpy(m_items, Asource.m_items,
                    static_cast<size_t>(Asource.m_maxind) * static_cast<size_t>(Asource.m_itemSize));
    m_maxind = Asource.m_maxind;
}

int32_t TDBAbstract::trimIndex(int32_t Aindex) const {
    if (Aindex <= 0)
        return 1;
    if (Aindex > m_maxind)
        return m_maxind;
    return Aindex;
}

void TDBAbstract::trimIndex(TIndex2d& Aindex) const {
    Aindex.a = trimIndex(Aindex.a);
    Aindex.b = trimIndex(Aindex.b);
}

void TDBAbstract::getItemCopy(int32_t Aind, void* Aitem) const {
    std::memcpy(Aitem, getItem(Aind), static_cast<size_t>(m_itemSize));
}

int32_t TDBAbstract::getIndex(const void* Aitem) const {
    if (m_maxind == 0 || m_itemSize <= 0)
        return 0;
    // Compare as integers: pointers outside the block may not be subtracted.
    const auto offset = reinterpret_cast<uintptr_t>(Aitem) - reinterpret_cast<uintptr_t>(m_items);
    if (reinterpret_cast<uintptr_t>(Aitem) < reinterpret_cast<uintptr_t>(m_items) ||
        offset >= static_cast<uint64_t>(getDataSize()) || offset % static_cast<uintptr_t>(m_itemSize) != 0)
        return 0;
    return static_cast<int32_t>(offset / static_cast<uintptr_t>(m_itemSize)) + 1;
}

bool TDBAbstract::inBlock(const void* Aaddress) const {
    const auto address = reinterpret_cast<uintptr_t>(Aaddress);
    const auto first = reinterpret_cast<uintptr_t>(m_items);
    return m_items != nullptr && address >= first &&
           address - first < static_cast<uint64_t>(m_dim) * static_cast<uint64_t>(m_itemSize);
}

void TDBAbstract::setDimension(int32_t Adim) {
    if (Adim < 0)
        Adim = 0;
    const size_t bytes = static_cast<size_t>(Adim) * static_cast<size_t>(m_itemSize);
    if (bytes == 0) {
        m_heap.reset();
        m_mapping.reset();
    } else if (m_mapping) {
        // Items in a file mapping move to the heap, as a reallocation would move them.
        void* block = std::malloc(bytes);
        if (block == nullptr)
            throw std::bad_alloc();
        std::memcpy(block, m_items,
                    static_cast<size_t>(std::min(m_dim, Adim)) * static_cast<size_t>(m_itemSize));
        m_heap.reset(static_cast<std::byte*>(block));
        m_mapping.reset();
    } else {
        void* block = std::realloc(m_heap.get(), bytes);
        if (block == nullptr)
            throw std::bad_alloc();
        (void)m_heap.release();
        m_heap.reset(static_cast<std::byte*>(block));
    }
    m_items = m_heap.get();
    m_dim = Adim;
    if (m_maxind > m_dim)
        m_maxind = m_dim;
}

void TDBAbstract::setMaxind(int32_t Amaxind) {
    m_maxind = Amaxind;
}

void TDBAbstract::checkDimension(int32_t Adim) {
    grow(Adim);
}

bool TDBAbstract::takeMappedItems(std::unique_ptr<TFileMapping> Amapping, int64_t Aoffset, int32_t Acount,
                                  size_t Aalign) {
    if (!Amapping || m_maxind > 0 || Acount <= 0 || Aoffset < 0 || Aalign == 0 ||
        Aoffset > Amapping->size() || static_cast<int64_t>(Acount) * m_itemSize > Amapping->size() - Aoffset)
        return false;
    std::byte* items = Amapping->data() + Aoffset;
    if (reinterpret_cast<uintptr_t>(items) % Aalign != 0)
        return false;
    m_heap.reset();
    m_mapping = std::move(Amapping);
    m_items = items;
    m_dim = Acount;
    m_maxind = Acount;
    return true;
}

bool TDBAbstract::mappedItemsCut() const {
    return m_mapping && m_mapping->cutShort();
}

void TDBAbstract::grow(int64_t Aneed) {
    if (m_dim >= Aneed)
        return;
    int64_t dim = 0;
    if (Aneed <= m_autoinc) {
        // Within the first step the block doubles from a small start: a short list of a
        // class with a large step (point and vertex lists step by 65,536) must not pay for
        // a whole step, and appending one by one stays amortised constant.
        dim = std::max<int64_t>(SMALL_START, 2 * static_cast<int64_t>(m_dim));
        while (dim < Aneed)
            dim *= 2;
        dim = std::min<int64_t>(dim, m_autoinc);
    } else {
        // Whole steps, computed in 64 bits so that a huge request cannot wrap.
        const int64_t steps = (Aneed - m_dim + m_autoinc - 1) / m_autoinc;
        dim = m_dim + steps * m_autoinc;
    }
    if (dim > INT32_MAX || dim * m_itemSize > static_cast<int64_t>(PTRDIFF_MAX))
        throw std::bad_alloc();
    setDimension(static_cast<int32_t>(dim));
}

int32_t TDBAbstract::addItem(const void* Aitem) {
    return addItemAt(m_maxind, Aitem);
}

int32_t TDBAbstract::addItemAt(int32_t Aind, const void* Aitem) {
    const size_t size = static_cast<size_t>(m_itemSize);
    if (inBlock(Aitem)) {
        // One of our own items: growing may move it and shifting may overwrite it.
        const std::vector<std::byte> copy(static_cast<const std::byte*>(Aitem),
                                          static_cast<const std::byte*>(Aitem) + size);
        return addItemAt(Aind, copy.data());
    }
    grow(static_cast<int64_t>(m_maxind) + 1);
    int32_t ind = m_maxind + 1;
    if (Aind < m_maxind) {
        ind = Aind + 1;
        std::memmove(getItem(ind + 1), getItem(ind), static_cast<size_t>(m_maxind - Aind) * size);
    }
    std::memcpy(getItem(ind), Aitem, size);
    ++m_maxind;
    return ind;
}

void TDBAbstract::addItems(const void* Aitems, int32_t Amaxind) {
    if (Amaxind <= 0)
        return;
    const size_t bytes = static_cast<size_t>(Amaxind) * static_cast<size_t>(m_itemSize);
    if (inBlock(Aitems)) {
        // Our own items: growing may move them.
        const std::vector<std::byte> copy(static_cast<const std::byte*>(Aitems),
                                          static_cast<const std::byte*>(Aitems) + bytes);
        addItems(copy.data(), Amaxind);
        return;
    }
    grow(static_cast<int64_t>(m_maxind) + Amaxind);
    std::memcpy(getItem(m_maxind + 1), Aitems, bytes);
    m_maxind += Amaxind;
}

void TDBAbstract::removeItem(int32_t Aind) {
    if (Aind < m_maxind)
        std::memmove(getItem(Aind), getItem(Aind + 1),
                     static_cast<size_t>(m_maxind - Aind) * static_cast<size_t>(m_itemSize));
    --m_maxind;
}

void TDBAbstract::deleteItem(int32_t Aind) {
    resetItem(getItem(Aind));
    removeItem(Aind);
}

void TDBAbstract::deleteItems(int32_t AindA, int32_t AindB) {
    if (AindB < AindA)
        return;
    resetItems(AindA, AindB);
    if (AindB < m_maxind)
        std::memmove(getItem(AindA), getItem(AindB + 1),
                     static_cast<size_t>(m_maxind - AindB) * static_cast<size_t>(m_itemSize));
    m_maxind -= AindB - AindA + 1;
}

void TDBAbstract::deleteItems(const TIndex2d& Aind) {
    deleteItems(Aind.a, Aind.b);
}

void TDBAbstract::swapItem(int32_t AindA, int32_t AindB) {
    if (AindA == AindB)
        return;
    // Through a small stack buffer, piece by piece: sorting and reversing swap a lot and
    // must not allocate for each exchange.
    auto* a = static_cast<std::byte*>(getItem(AindA));
    auto* b = static_cast<std::byte*>(getItem(AindB));
    std::byte buffer[64];
    for (size_t left = static_cast<size_t>(m_itemSize); left > 0;) {
        const size_t n = left < sizeof(buffer) ? left : sizeof(buffer);
        std::memcpy(buffer, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, buffer, n);
        a += n;
        b += n;
        left -= n;
    }
}

void TDBAbstract::moveItem(int32_t AindA, int32_t AindB) {
    if (AindA == AindB)
        return;
    const size_t size = static_cast<size_t>(m_itemSize);
    std::vector<std::byte> buffer(size);
    std::memcpy(buffer.data(), getItem(AindA), size);
    if (AindB < AindA)
        std::memmove(getItem(AindB + 1), getItem(AindB), static_cast<size_t>(AindA - AindB) * size);
    else
        std::memmove(getItem(AindA), getItem(AindA + 1), static_cast<size_t>(AindB - AindA) * size);
    std::memcpy(getItem(AindB), buffer.data(), size);
}

void TDBAbstract::swap() {
    for (int32_t i = 1; i <= m_maxind / 2; ++i)
        swapItem(i, m_maxind - i + 1);
}

void TDBAbstract::swap(const TIndex2d& Aind) {
    for (int32_t a = Aind.a, b = Aind.b; a < b; ++a, --b)
        swapItem(a, b);
}

void TDBAbstract::sort(const TDBAbstractCompare& Acompare) {
    heapSort(Acompare);
}

void TDBAbstract::heapSortImpl(TLessFn Aless, const void* Actx) {
    int32_t n = m_maxind;
    if (n < 2)
        return;
    const size_t size = static_cast<size_t>(m_itemSize);
    std::vector<std::byte> saved(size);
    auto siftDown = [&](int32_t b, int32_t count) {
        std::memcpy(saved.data(), getItem(b), size);
        while (b <= count / 2) {
            int32_t c = 2 * b;
            if (c < count && Aless(Actx, getItem(c), getItem(c + 1)))
                ++c;
            if (!Aless(Actx, saved.data(), getItem(c)))
                break;
            std::memcpy(getItem(b), getItem(c), size);
            b = c;
        }
        std::memcpy(getItem(b), saved.data(), size);
    };
    for (int32_t i = n / 2; i >= 1; --i)
        siftDown(i, n);
    while (n >= 2) {
        swapItem(1, n);
        --n;
        siftDown(1, n);
    }
}

void TDBAbstract::writeToStreamBase(TDataStreamInterface& Astream) const {
    Astream.writeInt(m_autoinc);
    Astream.writeInt(m_maxind);
}

int32_t TDBAbstract::loadFromStreamBase(TDataStreamInterface& Astream) {
    int32_t autoinc = m_autoinc;
    int32_t count = 0;
    Astream.readInt(autoinc);
    Astream.readInt(count);
    if (Astream.error() != 0)
        return 0;
    // A damaged stream must not set a step of gigabytes for later growth either, so a
    // stored step is taken up to a bound.
    setAutoInc(std::min(autoinc, MAX_LOADED_AUTOINC));
    // Every stored item takes at least one byte, so a larger count is corrupt data; refusing
    // it here keeps a damaged stream from reserving gigabytes.
    if (count < 0 || count > Astream.getRemaining()) {
        Astream.setError(RESULT_READ_SHORT);
        return 0;
    }
    // Room for exactly what the stream holds: the growth step is for later additions,
    // and reserving it at once would make every small load pay for a large block.
    const int64_t need = static_cast<int64_t>(m_maxind) + count;
    if (need > INT32_MAX)
        throw std::bad_alloc();
    if (need > m_dim)
        setDimension(static_cast<int32_t>(need));
    return count;
}

void TDBAbstract::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    if (!hasData())
        return;
    // One transfer carries at most 2 GiB; a larger block cannot be stored and is not begun.
    if (getDataSize() > INT32_MAX)
        Astream.setError(RESULT_WRITE_SHORT);
    else
        Astream.write(static_cast<int32_t>(getDataSize()), m_items);
}

void TDBAbstract::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t count = loadFromStreamBase(Astream);
    if (count <= 0)
        return;
    const int64_t bytes = static_cast<int64_t>(count) * m_itemSize;
    const int32_t got = bytes > INT32_MAX ? 0 : Astream.read(static_cast<int32_t>(bytes), m_items);
    if (got == bytes) {
        m_maxind = count;
        return;
    }
    // A block that did not arrive whole is not taken; items it partly overwrote are gone.
    Astream.setError(RESULT_READ_SHORT);
    if (got > 0)
        m_maxind = 0;
}

int32_t TDBAbstract::appendFromStream(TDataStreamInterface& Astream) {
    const int32_t count = loadFromStreamBase(Astream);
    if (count <= 0)
        return 0;
    const int64_t bytes = static_cast<int64_t>(count) * m_itemSize;
    if (bytes > INT32_MAX) {
        Astream.setError(RESULT_READ_SHORT);
        return 0;
    }
    std::byte* target = m_items + static_cast<ptrdiff_t>(m_maxind) * m_itemSize;
    const int32_t got = std::max(Astream.read(static_cast<int32_t>(bytes), target), 0);
    if (got != bytes)
        Astream.setError(RESULT_READ_SHORT);
    const int32_t whole = got / m_itemSize;
    m_maxind += whole;
    return whole;
}

// ---------------------------------------------------------------------------------------
// TDBAbstractSort

void TDBAbstractSort::assign(const TDBAbstract& Asource) {
    TDBAbstract::assign(Asource);
    if (const auto* sorted = dynamic_cast<const TDBAbstractSort*>(&Asource)) {
        m_manualsort = sorted->m_manualsort;
        m_allowdouble = sorted->m_allowdouble;
    }
}

int32_t TDBAbstractSort::addItem(const void* Aitem) {
    if (m_manualsort)
        return TDBAbstract::addItem(Aitem);
    const void* key = getItemKey(Aitem);
    const int32_t p = searchKeyIndexMode(key, SEARCH_MODE_LAST_EQUAL);
    if (!m_allowdouble && checkIndex(p) && compareKeys(getItemKey(getItem(p)), key) == 0) {
        resetItem(const_cast<void*>(Aitem));
        return p;
    }
    return addItemAt(p, Aitem);
}

void TDBAbstractSort::sort() {
    heapSort([this](const void* AitemA, const void* AitemB) {
        return compareKeys(getItemKey(AitemA), getItemKey(AitemB)) < 0;
    });
}

bool TDBAbstractSort::isSorted() const {
    for (int32_t i = 1; i < maxind(); ++i)
        if (compareKeys(getItemKey(getItem(i)), getItemKey(getItem(i + 1))) > 0)
            return false;
    return true;
}

void TDBAbstractSort::deleteDouble() {
    for (int32_t i = maxind(); i >= 2; --i)
        if (compareKeys(getItemKey(getItem(i)), getItemKey(getItem(i - 1))) == 0)
            deleteItem(i);
}

int32_t TDBAbstractSort::searchKeyIndex(const void* Akey) const {
    return searchIndexWith(
        [this, Akey](int32_t Aind) { return compareKeys(Akey, getItemKey(getItem(Aind))); });
}

int32_t TDBAbstractSort::searchKeyIndexMode(const void* Akey, uint16_t Amode) const {
    return searchIndexModeWith(
        [this, Akey](int32_t Aind) { return compareKeys(Akey, getItemKey(getItem(Aind))); }, Amode);
}

namespace {
// First index in 1..Alast whose key is not below the wanted key (key(Alast) is known to be
// equal to it), by bisection so that long runs of equal keys cost log n.
template <class CompareAt>
int32_t firstOfRun(const CompareAt& AcompareAt, int32_t Alast) {
    int32_t lo = 1;
    int32_t hi = Alast;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (AcompareAt(mid) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
} // namespace

int32_t TDBAbstractSort::searchIndexImpl(TCompareAtFn AcompareAt, const void* Actx) const {
    const auto compareAt = [&](int32_t Aind) { return AcompareAt(Actx, Aind); };
    int32_t lo = 1;
    int32_t hi = maxind();
    while (hi >= lo) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t c = compareAt(mid);
        if (c == 0)
            return m_allowdouble ? firstOfRun(compareAt, mid) : mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return 0;
}

int32_t TDBAbstractSort::searchIndexModeImpl(TCompareAtFn AcompareAt, const void* Actx,
                                             uint16_t Amode) const {
    const auto compareAt = [&](int32_t Aind) { return AcompareAt(Actx, Aind); };
    const int32_t count = maxind();
    if (count == 0)
        return 0;
    if (compareAt(count) > 0)
        return SEARCH_ABOVE_LAST;
    if (compareAt(1) < 0)
        return 0;
    // Invariant: key(lo) <= Akey <= key(hi) (up to equality at hi).
    int32_t lo = 1;
    int32_t hi = count;
    while (lo + 1 < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (compareAt(mid) < 0)
            hi = mid;
        else
            lo = mid;
    }
    if (compareAt(hi) == 0)
        lo = hi;
    const int32_t last = lo;
    const bool present = compareAt(last) == 0;
    switch (Amode) {
    case SEARCH_MODE_BEFORE_EQUAL:
        return present ? firstOfRun(compareAt, last) - 1 : last;
    case SEARCH_MODE_AFTER_EQUAL:
        return last + 1;
    case SEARCH_MODE_FIRST_EQUAL:
        return present ? firstOfRun(compareAt, last) : last;
    case SEARCH_MODE_FIRST_NOT_SMALLER:
        return present ? firstOfRun(compareAt, last) : last + 1;
    case SEARCH_MODE_LAST_EQUAL_OR_NEXT:
        return present ? last : last + 1;
    default:
        return last;
    }
}

} // namespace vx
