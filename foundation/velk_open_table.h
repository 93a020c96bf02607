#pragma once
// The shared machinery of the four hash containers: open addressing with linear probing in a
// power-of-two table, the full hash kept in every slot, doubling before the load passes one half,
// and backward-shift deletion (no tombstones). A slot is empty when its value is null.
//
// Slot must have `void* value` and `uint32_t hash` members and be trivially copyable; the key
// lives in the slot too and is compared by the Match predicate the members pass in.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/velk_hash.h"

// Reports "Error in <class_name>::<method>(), <what>" through library_code_notify (module 100).
void velk_table_report(const char* class_name, const char* method, const char* what, int flags);

template <class Slot>
class velk_open_table {
  public:
    static constexpr uint32_t initial_size = 32;

    explicit velk_open_table(const char* class_name) : class_name_(class_name), seed_(velk_hash_seed()) {
        table_ = static_cast<Slot*>(calloc(initial_size, sizeof(Slot)));
        if (!table_) {
            velk_table_report(class_name_, nullptr, "initial table alloc failed.", 0x1);
            return;
        }
        size_ = initial_size;
        mask_ = initial_size - 1;
    }
    ~velk_open_table() { free(table_); }
    // The seed of this table's hashes (velk_hash.h), fixed for its life.
    uint64_t seed() const { return seed_; }
    velk_open_table(const velk_open_table&) = delete;
    velk_open_table& operator=(const velk_open_table&) = delete;

    // Index of the slot holding the key, or -1.
    template <class Match>
    int find_index(uint32_t hash, Match match) const {
        uint32_t i = hash & mask_;
        for (uint32_t n = 0; n < size_; n++) {
            const Slot& slot = table_[i];
            if (!slot.value)
                return -1;
            if (slot.hash == hash && match(slot))
                return static_cast<int>(i);
            i = (i + 1) & mask_;
        }
        return -1;
    }

    enum probe_result { free_slot, duplicate, table_full };

    // Grows when needed, then finds the empty slot for a new key (`*index`), or reports why not.
    template <class Match>
    probe_result probe_for_store(uint32_t hash, Match match, uint32_t* index) {
        if (static_cast<uint64_t>(count_) + 1 > size_ / 2)
            grow();
        if (size_ == 0)
            return table_full;
        uint32_t i = hash & mask_;
        for (uint32_t n = 0; n < size_; n++) {
            Slot& slot = table_[i];
            if (!slot.value) {
                *index = i;
                return free_slot;
            }
            if (slot.hash == hash && match(slot)) {
                *index = i;
                return duplicate;
            }
            i = (i + 1) & mask_;
        }
        velk_table_report(class_name_, "store", "table full?", 0x4);
        return table_full;
    }

    // Fills the slot found by probe_for_store.
    void occupy(uint32_t index, const Slot& slot) {
        table_[index] = slot;
        count_++;
    }

    // Finds the key for removal; -1 when absent (a full turn is reported).
    template <class Match>
    int find_for_remove(uint32_t hash, Match match) const {
        uint32_t i = hash & mask_;
        for (uint32_t n = 0; n < size_; n++) {
            const Slot& slot = table_[i];
            if (!slot.value)
                return -1;
            if (slot.hash == hash && match(slot))
                return static_cast<int>(i);
            i = (i + 1) & mask_;
        }
        if (size_ > 0)
            velk_table_report(class_name_, "remove", "table full?", 0x4);
        return -1;
    }

    // Empties slot `d` (its key already released) and closes the gap by shifting later entries of
    // the cluster back toward their home slots.
    void vacate(uint32_t d) {
        table_[d] = Slot{};
        count_--;
        uint32_t i = (d + 1) & mask_;
        for (uint32_t n = 0; n < size_; n++) {
            if (!table_[i].value)
                return;
            uint32_t home = table_[i].hash & mask_;
            bool move = (d < i) ? (home <= d || home > i) : (home <= d && home > i);
            if (move) {
                table_[d] = table_[i];
                table_[i] = Slot{};
                d = i;
            }
            i = (i + 1) & mask_;
        }
        velk_table_report(class_name_, "compact_after_remove", "table full?", 0x4);
    }

    // Empties every slot; the table keeps its size. `release` is called for each occupied slot.
    template <class Release>
    void clear(Release release) {
        for (uint32_t i = 0; i < size_; i++) {
            if (table_[i].value)
                release(table_[i]);
            table_[i] = Slot{};
        }
        count_ = 0;
    }

    template <class Visit>
    void for_each(Visit visit) const {
        for (uint32_t i = 0; i < size_; i++)
            if (table_[i].value)
                visit(table_[i]);
    }

    Slot& slot(uint32_t index) { return table_[index]; }
    const Slot& slot(uint32_t index) const { return table_[index]; }
    int count() const { return count_; }
    int size() const { return static_cast<int>(size_); }

  private:
    void grow() {
        uint32_t new_size = size_ ? size_ * 2 : initial_size;
        Slot* bigger = static_cast<Slot*>(calloc(new_size, sizeof(Slot)));
        if (!bigger) {
            velk_table_report(class_name_, "grow", "table alloc failed.", 0x1);
            return;
        }
        uint32_t new_mask = new_size - 1;
        for (uint32_t i = 0; i < size_; i++) {
            if (!table_[i].value)
                continue;
            uint32_t j = table_[i].hash & new_mask;
            uint32_t n = 0;
            while (bigger[j].value && n < new_size) {
                j = (j + 1) & new_mask;
                n++;
            }
            if (n == new_size) {
                velk_table_report(class_name_, "move_insert", "table full?", 0x4);
                continue;
            }
            bigger[j] = table_[i];
        }
        free(table_);
        table_ = bigger;
        size_ = new_size;
        mask_ = new_mask;
    }

    const char* class_name_;
    uint64_t seed_;
    Slot* table_ = nullptr;
    uint32_t size_ = 0;
    uint32_t mask_ = 0;
    int count_ = 0;
};
