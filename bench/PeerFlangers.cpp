/*
 * Hosts an LV2 plug-in through lilv as a rack of stereo instances, so that a signal of several
 * channels passes through it in pairs. The rack looks the plug-in up by URI in one shared world
 * and builds instances until the channels are covered or one fails. Building an instance connects
 * its control and event ports for good and activates it; a process call then connects the audio
 * buffers and runs it. Failures leave a text in error() and ok() false, so check ok() before
 * calling process.
 */
#include "PeerFlangers.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <mutex>

namespace peers
{

// The benchmark picks a peer by its index here and prints a goal for index 0 only, so the order
// matters.
const PeerInfo kPeers[2] = {
    {"MDA ThruZero", "http://drobilla.net/plugins/mda/ThruZero"},
    {"Calf Flanger", "http://calf.sourceforge.net/plugins/Flanger"},
};

namespace
{

// One world for the whole run: loading every bundle's description is slow.
LilvWorld* world()
{
    // Never freed, so the plug-in descriptions taken from it stay valid until the process ends.
    static LilvWorld* w = []
    {
        LilvWorld* created = lilv_world_new();
        lilv_world_load_all(created);
        return created;
    }();
    return w;
}

// A URID map for plug-ins that ask for one (Calf's event ports).
class CUridMap
{
  public:
    // An ID is the string's index plus one, because LV2 reserves 0: the first URI gets 1, the
    // second 2. Strings are only appended, so an ID once given never changes.
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto* self = static_cast<CUridMap*>(handle);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        for (size_t i = 0; i < self->m_uris.size(); ++i)
            if (self->m_uris[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        self->m_uris.emplace_back(uri);
        return static_cast<LV2_URID>(self->m_uris.size());
    }
    LV2_URID_Map* feature()
    {
        m_map.handle = this;
        m_map.map = &CUridMap::map;
        return &m_map;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_uris;
    LV2_URID_Map m_map{};
};

CUridMap& uridMap()
{
    // Static because plug-ins may keep the pointer from feature(), which points into this object.
    static CUridMap m;
    return m;
}

constexpr size_t kAtomCapacity = 4096;

} // namespace

class CPeerInstance
{
  public:
    CPeerInstance(const LilvPlugin* plugin, double sampleRate, std::string& error)
    {
        LV2_Feature mapFeature = {LV2_URID__map, uridMap().feature()};
        const LV2_Feature* features[] = {&mapFeature, nullptr};
        m_pInstance = lilv_plugin_instantiate(plugin, sampleRate, features);
        if (!m_pInstance)
        {
            error = "cannot instantiate";
            return;
        }
        LilvWorld* w = world();
        LilvNode* audio = lilv_new_uri(w, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri(w, LV2_CORE__ControlPort);
        LilvNode* input = lilv_new_uri(w, LV2_CORE__InputPort);
        LilvNode* atomPort = lilv_new_uri(w, LV2_ATOM__AtomPort);
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        // Sized before the loop and not resized afterwards: the plug-in keeps the addresses of
        // these elements.
        m_controls.assign(ports, 0.0f);
        std::vector<float> defaults(ports, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        m_atoms.assign(2, std::vector<uint8_t>(kAtomCapacity + sizeof(LV2_Atom_Sequence), 0));
        int atomsUsed = 0;
        const LV2_URID sequenceType = CUridMap::map(&uridMap(), LV2_ATOM__Sequence);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            const bool isInput = lilv_port_is_a(plugin, port, input);
            if (lilv_port_is_a(plugin, port, audio))
            {
                (isInput ? m_audioIn : m_audioOut).push_back(i);
            }
            else if (lilv_port_is_a(plugin, port, control))
            {
                // lilv reports a missing default as NaN, which is unequal to itself, so such a
                // port gets 0.
                m_controls[i] = defaults[i] == defaults[i] ? defaults[i] : 0.0f;
                lilv_instance_connect_port(m_pInstance, i, &m_controls[i]);
            }
            else if (lilv_port_is_a(plugin, port, atomPort) && atomsUsed < 2)
            {
                // An empty event sequence in, room for events out.
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(m_atoms[atomsUsed].data());
                seq->atom.type = sequenceType;
                // An atom's size leaves out its own header: an empty sequence counts just its
                // body, while an output announces the room it offers.
                seq->atom.size = isInput ? sizeof(LV2_Atom_Sequence_Body) : kAtomCapacity;
                m_atomIsOutput[atomsUsed] = !isInput;
                lilv_instance_connect_port(m_pInstance, i, seq);
                ++atomsUsed;
            }
            else
            {
                lilv_instance_connect_port(m_pInstance, i, nullptr);
            }
        }
        lilv_node_free(audio);
        lilv_node_free(control);
        lilv_node_free(input);
        lilv_node_free(atomPort);
        // process() uses indices 0 and 1 directly. Returning here leaves the instance inactive, so
        // the destructor frees it without deactivating it.
        if (m_audioIn.size() != 2 || m_audioOut.size() != 2)
        {
            error = "not a stereo plug-in";
            return;
        }
        lilv_instance_activate(m_pInstance);
        m_bActive = true;
    }
    ~CPeerInstance()
    {
        if (m_bActive)
            lilv_instance_deactivate(m_pInstance);
        if (m_pInstance)
            lilv_instance_free(m_pInstance);
    }
    bool ok() const { return m_bActive; }

    void process(const float* inL, const float* inR, float* outL, float* outR, int n)
    {
        lilv_instance_connect_port(m_pInstance, m_audioIn[0], const_cast<float*>(inL));
        lilv_instance_connect_port(m_pInstance, m_audioIn[1], const_cast<float*>(inR));
        lilv_instance_connect_port(m_pInstance, m_audioOut[0], outL);
        lilv_instance_connect_port(m_pInstance, m_audioOut[1], outR);
        // The plug-in replaces an output's size with what it wrote, so the full capacity is
        // restored before every run.
        for (int a = 0; a < 2; ++a)
            if (m_atomIsOutput[a])
                reinterpret_cast<LV2_Atom_Sequence*>(m_atoms[a].data())->atom.size = kAtomCapacity;
        lilv_instance_run(m_pInstance, static_cast<uint32_t>(n));
    }

  private:
    LilvInstance* m_pInstance = nullptr;
    bool m_bActive = false;
    std::vector<uint32_t> m_audioIn, m_audioOut;
    std::vector<float> m_controls;
    std::vector<std::vector<uint8_t>> m_atoms;
    bool m_atomIsOutput[2] = {false, false};
};

CPeerRack::CPeerRack(const PeerInfo& peer, double sampleRate, int channels, int)
{
    LilvWorld* w = world();
    LilvNode* uri = lilv_new_uri(w, peer.uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w), uri);
    lilv_node_free(uri);
    if (!plugin)
    {
        m_error = std::string(peer.name) + " is not installed";
        return;
    }
    // Six channels give c = 0, 2, 4 and so three instances. A failed one ends the loop with m_bOk
    // still false.
    for (int c = 0; c < channels; c += 2)
    {
        m_instances.push_back(std::make_unique<CPeerInstance>(plugin, sampleRate, m_error));
        if (!m_instances.back()->ok())
            return;
    }
    m_bOk = true;
}

// Defined here because unique_ptr needs the complete CPeerInstance to delete it, and the header
// only declares that class.
CPeerRack::~CPeerRack() = default;

void CPeerRack::process(float* const* in, float* const* out, int n)
{
    // Instance k takes channels 2k and 2k + 1, so both arrays need two pointers per instance.
    for (size_t k = 0; k < m_instances.size(); ++k)
        m_instances[k]->process(in[2 * k], in[2 * k + 1], out[2 * k], out[2 * k + 1], n);
}

} // namespace peers
