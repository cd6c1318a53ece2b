// A column of per-component cells whose addresses never move: what an anim-tree getter, a
// state machine's delegates or a contact handler is handed as its object. A row's cell is made
// fresh (value-initialised) when its component is created, stays at one address for as long as
// the component lives, however many rows the system grows by, and is destroyed when the
// component is; a reused row starts from a fresh cell again. Cells live in blocks of BlockRows
// that are allocated as the column grows and never reallocated, so no cell is allocated on its
// own. Registered with EntitySystem::RegisterColumn, which makes and destroys the cells with
// the components. Same threads as the system's other columns.
#pragma once

#include <array>
#include <memory>
#include <vector>

namespace Talvek {

template <class T>
class CellColumn {
public:
    static constexpr unsigned BlockRows = 32;

    CellColumn() = default;
    // Not copyable: callers hold the cells' addresses.
    CellColumn(const CellColumn&) = delete;
    CellColumn& operator=(const CellColumn&) = delete;

    // The cell of a row below size().
    T& operator[](unsigned row) { return (*blocks_[row / BlockRows])[row % BlockRows]; }
    const T& operator[](unsigned row) const { return (*blocks_[row / BlockRows])[row % BlockRows]; }
    unsigned size() const { return rows_; }
    bool empty() const { return rows_ == 0; }

    // Grows by fresh cells, or destroys the cells past rows (their blocks are freed once empty).
    void resize(unsigned rows);
    // Destroys the row's cell and makes a fresh one at the same address.
    void Renew(unsigned row);

private:
    using Block = std::array<T, BlockRows>;

    std::vector<std::unique_ptr<Block>> blocks_;
    unsigned rows_ = 0;
};

template <class T>
void CellColumn<T>::resize(unsigned rows) {
    const std::size_t blocks = (rows + BlockRows - 1) / BlockRows;
    // Rows past the end of a kept block are renewed, so a regrown row starts fresh.
    for (unsigned row = rows; row < rows_ && row / BlockRows < blocks; ++row) {
        Renew(row);
    }
    blocks_.resize(blocks);
    for (std::unique_ptr<Block>& block : blocks_) {
        if (block == nullptr) {
            block = std::make_unique<Block>();
        }
    }
    rows_ = rows;
}

template <class T>
void CellColumn<T>::Renew(unsigned row) {
    T* cell = &(*this)[row];
    std::destroy_at(cell);
    std::construct_at(cell);
}

}  // namespace Talvek
