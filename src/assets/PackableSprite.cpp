/*
 * Keeps a widget's sprite registered with the texture packer and relays the resulting page texture
 * to the widget. Changes of the sprite or the packable flag end in PackTexture::Add or Remove. The
 * packer answers through OnPackTexture, which stores texture and matrix before telling the owner.
 */
#include "assets/PackableSprite.h"

#include "assets/PackTexture.h"

namespace vask {

PackableSprite::PackableSprite(Tag, ISpriteHolder* owner, bool packable) : sh(owner), mPackable(packable) {}

std::shared_ptr<PackableSprite> PackableSprite::Create(ISpriteHolder* owner) {
    return Create(owner, torvex::Ref<torvex::Sprite>(), true);
}

std::shared_ptr<PackableSprite> PackableSprite::Create(ISpriteHolder* owner, torvex::Ref<torvex::Sprite> sprite) {
    return Create(owner, std::move(sprite), true);
}

std::shared_ptr<PackableSprite> PackableSprite::Create(ISpriteHolder* owner, torvex::Ref<torvex::Sprite> sprite,
                                                       bool packable) {
    auto made = std::make_shared<PackableSprite>(Tag{}, owner, packable);
    // Set only once the shared_ptr exists, since registering needs a shared owner to refer to
    // weakly.
    made->SetSprite(std::move(sprite));
    return made;
}

void PackableSprite::SetSprite(torvex::Ref<torvex::Sprite> sprite) {
    if (sprite.Get() == mSprite.Get()) return;
    mSprite = std::move(sprite);
    // The sprite is stored regardless, so a later SetPackable(true) can register it.
    if (!mPackable) return;
    if (torvex::Alive(mSprite)) {
        PackTexture::Add(this);
    } else {
        PackTexture::Remove(this);
    }
}

void PackableSprite::SetPackable(bool packable) {
    if (packable == mPackable) return;
    mPackable = packable;
    if (!packable) {
        PackTexture::Remove(this);
        mPackTexture.Reset();
    } else if (torvex::Alive(mSprite)) {
        PackTexture::Add(this);
    }
}

torvex::Ref<torvex::Texture> PackableSprite::texture() const {
    if (auto* s = mSprite.Get()) return torvex::Ref<torvex::Texture>(s->texture());
    return {};
}

void PackableSprite::OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) {
    // The matrix counts too: a repack can move the texture within the same page.
    if (mPackTexture.Get() == tex.Get() && mPackMatrix == m2d) return;
    mPackTexture = tex;
    mPackMatrix = m2d;
    if (sh) sh->SetPackTexture(tex);
}

bool PackableSprite::IsAlive() const noexcept {
    if (!sh) return false;
    auto* owner = dynamic_cast<const corelib::Object*>(sh);
    // An owner that is not a corelib::Object cannot report its destruction and reads as alive.
    return !owner || owner->IsAlive();
}

std::string PackableSprite::ToString() const { return "PackableSprite"; }

}  // namespace vask
