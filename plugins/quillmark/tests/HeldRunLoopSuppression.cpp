// JUCE's VST3 wrapper asks the editor's frame for the host's run loop each time it attaches or detaches its event
// handler and never releases what it got, so the test host's application object is still referenced when the test
// ends. Only that object and what it holds are left out of the leak report.
extern "C" const char* __lsan_default_suppressions() { return "leak:kvhost::vst3::HostApplication\n"; }
