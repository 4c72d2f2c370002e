#pragma once
// A loaded VST3 module: the shared object inside a .vst3 bundle, entered once per process and left when the last
// instance made from it is gone.
#include <memory>
#include <string>
#include <vector>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include "HostedPlugin.h"
#include "SharedLibrary.h"
#include "Vst3Com.h"

namespace kvhost::vst3 {

class HostApplication;

class Vst3Module {
public:
  struct AudioClass {
    Steinberg::TUID cid;
    PluginInfo info;
  };

  // A .vst3 bundle folder, or the shared object itself. Modules already open are shared. moduleFile, when given, is
  // mapped in place of the shared object the path names; the path is what the classes and the messages name.
  static std::shared_ptr<Vst3Module> Open(const std::string& path, const std::string& moduleFile = "");
  ~Vst3Module();

  Steinberg::IPluginFactory* Factory() const { return mFactory.get(); }
  const std::vector<AudioClass>& AudioClasses() const { return mClasses; }
  // The class with this id (any case), or the first one for an empty id; throws HostError when there is none.
  const AudioClass& FindClass(const std::string& id) const;

private:
  Vst3Module(const std::string& bundlePath, const std::string& binary);
  void ReadClasses();

  std::string mBundlePath;
  std::unique_ptr<SharedLibrary> mLibrary;
  bool mEntered = false;
  IPtr<Steinberg::IPluginFactory> mFactory;
  IPtr<HostApplication> mFactoryContext;
  std::vector<AudioClass> mClasses;
};

// The shared object a bundle path stands for: Name.vst3/Contents/x86_64-linux/Name.so.
std::string Vst3BinaryPath(const std::string& path);
std::string CidToString(const Steinberg::TUID cid);

}  // namespace kvhost::vst3
