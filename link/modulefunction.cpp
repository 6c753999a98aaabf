#include "link/modulefunction.h"

#ifdef Q_OS_WIN
void* moduleFunction(const char*, const char*, QString& why) {
    why = QStringLiteral("no modules on Windows: their code is built into the program");
    return nullptr;
}
#else
#include <dlfcn.h>

void* moduleFunction(const char* file, const char* name, QString& why) {
    void* const module = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    void* const function = module ? ::dlsym(module, name) : nullptr;
    if (!function) why = QString::fromLocal8Bit(::dlerror());
    return function;
}
#endif
