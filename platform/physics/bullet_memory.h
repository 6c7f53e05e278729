#pragma once
// Bullet's heap use goes through free lists kept by block size: objects that meet and part again
// (two cars' compound shapes, say) reuse the blocks of earlier pairs, so a steady race asks the
// heap for nothing. Set once, before Bullet allocates anything.
namespace platform {

bool useBulletMemoryPools();

}  // namespace platform
