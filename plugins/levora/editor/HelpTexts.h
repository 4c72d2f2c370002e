#pragma once
// The German help text a control shows as its tooltip; "" for a number without one.
namespace levora {
const char* HelpText(int number);
}
