/*
 * Builds and edits a menu's item list; the insertions all end in the AddItem that takes an Item,
 * so ownership and index handling sit there.
 */
#include "IPopupMenu.h"

namespace iplug::igraphics {

IPopupMenu::IPopupMenu(const char* rootTitle, std::initializer_list<const char*> items, IPopupFunction func)
: mRootTitle(rootTitle ? rootTitle : ""), mPopupFunc(std::move(func))
{
  for (const char* text : items) AddItem(text);
}

IPopupMenu::Item* IPopupMenu::AddItem(Item* item, int index)
{
  // Owned from here on, so the item is freed if the insertion throws.
  std::unique_ptr<Item> owned(item);
  // With three items, -1 and 7 both become 3 and append, while 1 inserts before the second.
  if (index < 0 || index > NItems()) index = NItems();
  mItems.insert(mItems.begin() + index, std::move(owned));
  return item;
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int index, int itemFlags)
{
  return AddItem(new Item(text, itemFlags), index);
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, IPopupMenu* submenu, int index)
{
  return AddItem(new Item(text, submenu), index);
}

IPopupMenu::Item* IPopupMenu::AddSeparator(int index) { return AddItem(new Item("", Item::kSeparator), index); }

void IPopupMenu::RemoveItem(int index)
{
  if (index >= 0 && index < NItems()) mItems.erase(mItems.begin() + index);
}

void IPopupMenu::Clear()
{
  mItems.clear();
  // Makes GetChosenItem return nullptr until a new choice is set.
  mChosenItemIdx = -1;
}

void IPopupMenu::CheckItem(int index, bool checked)
{
  if (Item* item = GetItem(index)) item->SetChecked(checked);
}

void IPopupMenu::CheckItemAlone(int index)
{
  // An index outside the list, such as -1, unchecks every item.
  for (int i = 0; i < NItems(); ++i) mItems[size_t(i)]->SetChecked(i == index);
}

void IPopupMenu::SetItemEnabled(int index, bool enabled)
{
  if (Item* item = GetItem(index)) item->SetEnabled(enabled);
}

}  // namespace iplug::igraphics
