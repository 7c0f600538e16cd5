/*
 * Keeps undo records in a list and reads them through a position that counts from one: position p
 * stands for records[p - 1], and 0 for no record. Adding a record does not move the position; the
 * caller does that with SetUndoInfoIndex. The getters read the record at the position and answer
 * -1 or an empty string when there is none or an entry is out of range.
 */
#include "kv/core/UndoInfo.h"

#include <utility>

namespace {

template <class T>
T entryOr(const std::vector<T>& v, long i, T none)
{
    return i >= 0 && i < static_cast<long>(v.size()) ? v[static_cast<std::size_t>(i)] : none;
}

// The lines may differ in length, so i is checked against the size of its own line.
template <class T>
T lineEntryOr(const std::vector<std::vector<T>>& v, int line, int i, T none)
{
    if (line < 0 || line >= static_cast<int>(v.size())) return none;
    return entryOr(v[static_cast<std::size_t>(line)], i, none);
}

}  // namespace

CUndoInfoStack::CUndoInfoStack() : position(0)
{
}

CUndoInfoStack::~CUndoInfoStack() = default;

int CUndoInfoStack::GetUndoInfoIndex() const
{
    return position;
}

// Accepts any value; top() checks the range when a record is read.
void CUndoInfoStack::SetUndoInfoIndex(int p)
{
    position = p;
}

void CUndoInfoStack::SetUndoInfoData(KVUndoInfo info)
{
    records.push_back(std::move(info));
}

// The index counts from zero here and in RemoveUndoInfo, unlike the position.
void CUndoInfoStack::SetUndoInfoDataAt(int index, KVUndoInfo info)
{
    if (index < 0 || index >= static_cast<int>(records.size())) return;
    records[static_cast<std::size_t>(index)] = std::move(info);
}

void CUndoInfoStack::RemoveUndoInfo(int index)
{
    if (index < 0 || index >= static_cast<int>(records.size())) return;
    records.erase(records.begin() + index);
    // The position now stands for the record before the removed one: removing index 2 gives
    // position 2, which reads records[1]. An index out of range leaves the position alone.
    position = index;
}

// The pointer is valid only until the list changes.
const KVUndoInfo* CUndoInfoStack::top() const
{
    if (position < 1 || position > static_cast<int>(records.size())) return nullptr;
    return &records[static_cast<std::size_t>(position - 1)];
}

int CUndoInfoStack::GetUndoType() const
{
    return top() ? top()->undoType : -1;
}
int CUndoInfoStack::GetUndoProfile() const
{
    return top() ? top()->profile : -1;
}
int CUndoInfoStack::GetUndoSelChan() const
{
    return top() ? top()->selChan : -1;
}
long CUndoInfoStack::GetUndoPrevLocation() const
{
    return top() ? top()->prevLocation : -1;
}
long CUndoInfoStack::GetUndoCurLocation() const
{
    return top() ? top()->curLocation : -1;
}
long CUndoInfoStack::GetUndoTotalChanRow() const
{
    return top() ? top()->totalChanRow : -1;
}
int CUndoInfoStack::GetUndoDisplayFormat() const
{
    return top() ? top()->displayFormat : -1;
}
int CUndoInfoStack::GetUndoDecimal() const
{
    return top() ? top()->decimal : -1;
}
int CUndoInfoStack::GetUndoTemplate() const
{
    return top() ? top()->templateFormat : -1;
}
int CUndoInfoStack::GetUndoTotalProfile() const
{
    return top() ? top()->totalProfile : -1;
}

long CUndoInfoStack::GetUndoChanRowIndex(long i) const
{
    // The L suffix is needed: the template deduces one type from both the vector and the default.
    return top() ? entryOr(top()->chanRowIndex, i, -1L) : -1;
}

std::string CUndoInfoStack::GetUndoChanRowData(long i) const
{
    return top() ? entryOr(top()->chanRowData, i, std::string()) : std::string();
}

int CUndoInfoStack::GetUndoStartLocaton(int line, int i) const
{
    return top() ? lineEntryOr(top()->startLocation, line, i, -1) : -1;
}

int CUndoInfoStack::GetUndoEndLocation(int line, int i) const
{
    return top() ? lineEntryOr(top()->endLocation, line, i, -1) : -1;
}

std::string CUndoInfoStack::GetUndoCellValue(int line, int i) const
{
    return top() ? lineEntryOr(top()->cellValue, line, i, std::string()) : std::string();
}
