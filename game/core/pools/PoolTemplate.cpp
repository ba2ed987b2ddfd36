#include "game/core/pools/PoolTemplate.h"

#include "engine/resources/FieldReader.h"

namespace game {

void ReadPoolField(engine::FieldReader& f, std::string_view field, Pool& value) {
    f(field, value,
      {
          {"Soldier", Pool::Soldier},
          {"RadarIndicate", Pool::RadarIndicate},
          {"ShellExplosion", Pool::ShellExplosion},
          {"SmokedGroundWrap", Pool::SmokedGroundWrap},
          {"Pawn", Pool::Pawn},
          {"Bomber", Pool::Bomber},
          {"BomberExplosion", Pool::BomberExplosion},
          {"Scarab", Pool::Scarab},
          {"ScarabShell", Pool::ScarabShell},
          {"Queen", Pool::Queen},
          {"Scout", Pool::Scout},
          {"Hauler", Pool::Hauler},
          {"Tanker", Pool::Tanker},
          {"Fly", Pool::Fly},
          {"Ungoliant", Pool::Ungoliant},
          {"Slug", Pool::Slug},
          {"Titan", Pool::Titan},
          {"MissileExplosion", Pool::MissileExplosion},
          {"UF_HoverDrone13", Pool::UF_HoverDrone13},
          {"UF_Walker21", Pool::UF_Walker21},
          {"UF_Vehicle4", Pool::UF_Vehicle4},
          {"Debris", Pool::Debris},
          {"UF_Vehicle12", Pool::UF_Vehicle12},
          {"UF_Vehicle17", Pool::UF_Vehicle17},
          {"UF_Battleship16", Pool::UF_Battleship16},
          {"UF_Battleship4", Pool::UF_Battleship4},
          {"UF_Battleship8", Pool::UF_Battleship8},
          {"UF_Battleship11", Pool::UF_Battleship11},
          {"MachineExplosion", Pool::MachineExplosion},
          {"UF_Mothership7", Pool::UF_Mothership7},
          {"UF_Mothership21", Pool::UF_Mothership21},
          {"UF_MonoWheel4", Pool::UF_MonoWheel4},
          {"Asteroid", Pool::Asteroid},
          {"UF_BioMechanic5", Pool::UF_BioMechanic5},
          {"UF_Bomber21", Pool::UF_Bomber21},
          {"UF_Bomber8", Pool::UF_Bomber8},
          {"UF_Bomber17", Pool::UF_Bomber17},
          {"Karkinus", Pool::Karkinus},
          {"Tyranopode", Pool::Tyranopode},
          {"UF_Walker16", Pool::UF_Walker16},
          {"UF_Walker28", Pool::UF_Walker28},
          {"Tuauk", Pool::Tuauk},
          {"Deinolithe", Pool::Deinolithe},
          {"Scorpid", Pool::Scorpid},
          {"Kraken", Pool::Kraken},
          {"SideWarningArrow", Pool::SideWarningArrow},
      });
}

void ReadFields(PoolTemplate& record, engine::FieldReader& f) {
    ReadPoolField(f, "pool", record.pool);
    f("dynamicObject", record.dynamicObject);
}

} // namespace game
