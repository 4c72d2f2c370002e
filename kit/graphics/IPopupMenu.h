#pragma once
// The model of a pop-up menu: items with tags, separators, titles, checked and disabled items and submenus.
// IGraphics::CreatePopupMenu shows it inside the editor; the choice reaches the owning control's
// OnPopupMenuSelection with the (sub)menu whose chosen index is set, or nullptr when the menu was dismissed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IPopupMenu;
using IPopupFunction = std::function<void(IPopupMenu* menu)>;

class IPopupMenu {
public:
  class Item {
  public:
    enum Flags { kNoFlags = 0, kDisabled = 1 << 0, kTitle = 1 << 1, kSeparator = 1 << 2, kChecked = 1 << 3 };

    Item(const char* text, int flags = kNoFlags, int tag = -1) : mText(text ? text : ""), mFlags(flags), mTag(tag) {}
    Item(const char* text, IPopupMenu* submenu) : mText(text ? text : ""), mSubmenu(submenu) {}

    const char* GetText() const { return mText.c_str(); }
    void SetText(const char* text) { mText = text ? text : ""; }
    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }
    bool GetEnabled() const { return !(mFlags & kDisabled); }
    void SetEnabled(bool enabled) { SetFlag(kDisabled, !enabled); }
    bool GetChecked() const { return mFlags & kChecked; }
    void SetChecked(bool checked) { SetFlag(kChecked, checked); }
    bool GetIsTitle() const { return mFlags & kTitle; }
    void SetTitle(bool title) { SetFlag(kTitle, title); }
    bool GetIsSeparator() const { return mFlags & kSeparator; }
    // Separators, titles and disabled items cannot be chosen; an item with a submenu opens it instead.
    bool GetIsChoosable() const { return !(mFlags & (kDisabled | kTitle | kSeparator)) && !mSubmenu; }
    IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }
    void SetSubmenu(IPopupMenu* submenu) { mSubmenu.reset(submenu); }

  private:
    void SetFlag(int flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }

    std::string mText;
    int mFlags = kNoFlags;
    int mTag = -1;
    std::unique_ptr<IPopupMenu> mSubmenu;  // owned
  };

  explicit IPopupMenu(const char* rootTitle = "", std::initializer_list<const char*> items = {},
                      IPopupFunction func = nullptr);
  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  // index -1 appends. The menu owns added items and submenus.
  Item* AddItem(Item* item, int index = -1);
  Item* AddItem(const char* text, int index = -1, int itemFlags = Item::kNoFlags);
  Item* AddItem(const char* text, IPopupMenu* submenu, int index = -1);
  Item* AddSeparator(int index = -1);
  void RemoveItem(int index);
  void Clear();

  int NItems() const { return int(mItems.size()); }
  Item* GetItem(int index) const { return index >= 0 && index < NItems() ? mItems[size_t(index)].get() : nullptr; }
  const char* GetItemText(int index) const { auto* item = GetItem(index); return item ? item->GetText() : ""; }

  void CheckItem(int index, bool checked);
  void CheckItemAlone(int index);  // checks one item, unchecks the others
  bool IsItemChecked(int index) const { auto* item = GetItem(index); return item && item->GetChecked(); }
  void SetItemEnabled(int index, bool enabled);

  void SetChosenItemIdx(int index) { mChosenItemIdx = index; }
  int GetChosenItemIdx() const { return mChosenItemIdx; }
  Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }

  const char* GetRootTitle() const { return mRootTitle.c_str(); }
  void SetRootTitle(const char* title) { mRootTitle = title ? title : ""; }

  // Called after a choice with the menu that holds the chosen item (the root's function for any submenu choice).
  void SetFunction(IPopupFunction func) { mPopupFunc = std::move(func); }
  const IPopupFunction& GetFunction() const { return mPopupFunc; }

private:
  std::string mRootTitle;
  std::vector<std::unique_ptr<Item>> mItems;
  int mChosenItemIdx = -1;
  IPopupFunction mPopupFunc;
};

}  // namespace iplug::igraphics
