-- PackTexture: the settings clamp as the packer does, and the static operations.

local size = PackTexture.PackTextureSize
eq(size, 2048, "PackTextureSize")
PackTexture.Padding = 3
eq(PackTexture.Padding, 3, "Padding")
PackTexture.Padding = 100
eq(PackTexture.Padding, 8, "Padding is clamped")
PackTexture.Padding = 1
PackTexture.MaxPackQty = 0
eq(PackTexture.MaxPackQty, 1, "MaxPackQty is clamped")
PackTexture.MaxPackQty = 4
eq(PackTexture.TextureMaxSize, 512, "TextureMaxSize")
fails("bad argument", function() PackTexture.Padding = "wide" end)
eq(type(PackTexture.GetAllTexture()), "table", "GetAllTexture")
eq(PackTexture.Add(nil), false, "nothing to add")
fails("invalid arguments to method: PackTexture.Add", PackTexture.Add, SceneObject.New("plain"))
fails("no overload for method takes '0' arguments", PackTexture.Add)
PackTexture.CheckTexture()
