set(VREX_LIFE_SOURCES
  lifeOpcodes.cpp
  processLife.cpp
  evalVar.cpp
  lifeFlow.cpp
  lifePendingOps.cpp
  nativeRegistry.cpp
)
